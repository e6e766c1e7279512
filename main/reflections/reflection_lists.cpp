/*
 * Fills the reflection table of a pattern with one phase's rows, either generated from the
 * symmetry and the propagation vectors or read from a file. Both public routes first set the
 * limits in sin(theta)/lambda and in the pattern's own variable, then pass every candidate to
 * add_component, which works out position, corrections and widths and appends a row. The table is
 * shared by the phases of the pattern, each owning a block whose length stands in NREF, so phases
 * have to be filled in ascending order. When a route ends, the block is counted and then sorted by
 * position. Failures are recorded as the run's error and not thrown, so a caller has to look at
 * the error state.
 */
#include "main/reflections/reflection_lists.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <exception>
#include <fstream>
#include <sstream>
#include <numeric>
#include <span>
#include <ostream>
#include <vector>

#include "main/model/job_error.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/maths/general/math_general.h"
#include "main/cycle/background.h"
#include "main/cycle/line_broadening.h"
#include "main/cycle/peak_shape_functions.h"
#include "main/data/resolution.h"
#include "main/reflections/intensity_corrections.h"
#include "main/reflections/intensity_file.h"
#include "main/reflections/tof_factors.h"
#include "lib/maths/profiles/tof_profiles.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Reflection_Lists {

namespace {

namespace RU = TELK_Reflections_Utilities;
namespace LB = Line_Broadening;
namespace fio = fortran_io;
using Run_Model::Pattern_Reflections;
using Run_Model::Reflection_Row;
using Vec3 = std::array<float, 3>;

constexpr float pi = 3.1415927f;
// Turns an angle theta in radians into 2theta in degrees: 0.001 rad becomes about 0.115 degrees.
constexpr float rad_to_2theta = 360.0f / pi;

// Returns nothing, so that callers can write "return fail(...), false" or, in a void function,
// "return fail(...)".
void fail(Control_File_Model& m, const std::string& text) { Run_Model::Set_Main_Error(m, text); }

// Patterns count from 1. Growing the outer vector can move the tables of the other patterns, so a
// reference obtained here may dangle after a call for a higher pattern number.
Pattern_Reflections& table_of(Control_File_Model& m, int pattern) {
  if (static_cast<int>(m.Reflections.size()) < pattern) m.Reflections.resize(static_cast<std::size_t>(pattern));
  auto& t = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  // NREF gets an entry for each of the NPHT possible phases, which lets the code index it by phase
  // - 1 before any row exists.
  if (static_cast<int>(t.NREF.size()) < Run_Model::NPHT) t.NREF.resize(Run_Model::NPHT, 0);
  return t;
}

// The same range in three forms: s = sin(theta)/lambda = 1/(2d), the spacing d, and x in the units
// of the pattern's abscissa. A d_max of 0 stands for "no lower limit in s" in the energy, Q and
// 1/d cases.
struct Limits {
  float s_min = 0.0f, s_max = 0.0f, d_max = 0.0f, d_min = 0.0f, x_min = 0.0f, x_max = 0.0f;
};

// Phase values in the pattern that the widths use.
struct Widths {
  // Index 0 or 1 is the wavelength component, t - 1 in add_component.
  std::array<float, 2> U{}, V{}, W{};
  float X = 0.0f, Y = 0.0f, Xi = 0.0f, Ig = 0.0f;
  float U_R = 0.0f, V_R = 0.0f, W_R = 0.0f, Shp1 = 0.0f, Shp2 = 0.0f;
};

Widths widths_of(const Run_Model::Phase_Pattern_Record& pp) {
  const auto& s = pp.Slots;
  Widths w;
  // Both components start from the first set. The second set then replaces all three terms
  // together, so a zero among slots 43 to 45 counts as a real zero as soon as one of the others is
  // set.
  w.U = {s.Par(3), s.Par(3)};
  w.V = {s.Par(4), s.Par(4)};
  w.W = {s.Par(5), s.Par(5)};
  // Component 2 has its own Caglioti terms when any is given.
  if (s.Par(43) != 0.0f || s.Par(44) != 0.0f || s.Par(45) != 0.0f) w.U[1] = s.Par(43), w.V[1] = s.Par(44), w.W[1] = s.Par(45);
  w.X = s.Par(15), w.Y = s.Par(16), w.Xi = s.Par(33), w.Ig = s.Par(34);
  w.U_R = s.Par(46), w.V_R = s.Par(47), w.W_R = s.Par(48), w.Shp1 = s.Par(41), w.Shp2 = s.Par(42);
  return w;
}

// Time of flight: d from Dtt1 at both ends, the low end widened by a margin
// that grows with d (at least 0.1 A) and started past an excluded region
// that holds Thmin.  Energy: E d = Dtt1, the high end stopped at the last
// excluded region when that region holds Thmax.
bool tof_limits(Control_File_Model& m, int pattern, int phase, Limits& L, bool excluded_regions = true) {
  const auto& p = m.Pattern(pattern);
  const auto& pp = m.In_Pattern(phase, pattern);
  const float D1 = p.Dtt1_Eff;
  if (!(D1 > 0.0f)) return fail(m, " Dtt1 of pattern " + std::to_string(pattern) + " is not positive"), false;
  // The region count is held to the lengths of both arrays, so the indexing below stays in bounds.
  // Reading a reflection file passes false and gets 0, which switches the excluded-region rules
  // off.
  const int nex = !excluded_regions ? 0 : std::min({p.Nex, static_cast<int>(p.Excl_Low.size()), static_cast<int>(p.Excl_High.size())});
  if (p.Uni == 1) {
    float e = p.Thmin;
    // Only the first region can move the start. With Thmin 1000 and a region from 900 to 1500, the
    // range begins at 1500.
    if (nex >= 1 && p.Excl_Low[0] <= p.Thmin && p.Thmin < p.Excl_High[0]) e = p.Excl_High[0];
    L.d_max = p.Npr == 10 && p.Dtt1t_Eff > 0.0f ? p.Thmax / p.Dtt1t_Eff : p.Thmax / D1;
    const float d0 = e / D1;
    // Worked values: e / D1 = 0.55 gives 0.55 - 0.08 = 0.47, 1.20 gives 1.05, and 0.12 gives 0.07,
    // which the next line raises to 0.1. A user limit Dlim can raise the result further but not
    // lower it.
    float dmin = d0 < 0.5f ? d0 - 0.05f : d0 < 0.6f ? d0 - 0.08f : d0 < 0.7f ? d0 - 0.1f : d0 - 0.15f;
    dmin = std::max(dmin, 0.1f);
    if (pp.Dlim > 0.001f) dmin = std::max(dmin, pp.Dlim);
    L.d_min = dmin;
    // Long spacings are not cut in s here; peaks beyond Thmax fall out later, when add_component
    // compares x with x_max.
    L.s_min = 0.0f, L.s_max = 0.5f / dmin;
    // x_min follows the widened d_min and not Thmin, so peaks centred a little below the range are
    // kept for the tails they send into it.
    L.x_min = D1 * dmin, L.x_max = p.Thmax;
  } else {
    float emax = p.Thmax;
    if (nex >= 1) {
      const auto k = static_cast<std::size_t>(nex - 1);
      if (p.Excl_Low[k] < p.Thmax && p.Excl_High[k] > p.Thmax) emax = p.Excl_Low[k];
    }
    // From E d = Dtt1 follows s = 1/(2d) = E/(2 Dtt1): with Dtt1 = 12 and emax = 60, s_max is 2.5
    // and d_min 0.2.
    L.s_max = 0.5f * emax / D1;
    if (pp.Dlim > 0.001f) L.s_max = std::min(L.s_max, 0.5f / pp.Dlim);
    // Thmin 0: no lower limit.
    L.d_max = p.Thmin > 0.0f ? D1 / p.Thmin : 0.0f;
    L.s_min = L.d_max > 0.0f ? 0.5f / L.d_max : 0.0f;
    if (!(L.s_max > 0.0f)) return fail(m, " No reflection of phase " + std::to_string(phase) + " lies in the range of pattern " +
                                           std::to_string(pattern)), false;
    L.d_min = 0.5f / L.s_max;
    L.x_min = p.Thmin, L.x_max = p.Thmax;
  }
  return true;
}

// Step 2 for 2theta, Q and 1/d patterns.
bool limits_of(Control_File_Model& m, int pattern, int phase, Limits& L) {
  const auto& p = m.Pattern(pattern);
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  const float l1 = p.Lambda[0], l2 = p.Lambda[1];
  if (p.Uni == 0) {
    if (l1 <= 0.0f) return fail(m, " Wavelength of the pattern is not positive"), false;
    // The floor of 0.001 keeps s_min above zero, since d_max = 0.5 / s_min is formed below. With
    // Thmin = 0 it gives a d_max of 500.
    L.s_min = std::max(std::sin(0.5f * p.Thmin * pi / 180.0f) / l1, 0.001f);
    const float th = 0.5f * p.Thmax * pi / 180.0f, t = std::tan(th), c = std::cos(th);
    const Widths w = widths_of(pp);
    // The square of the peak width at Thmax, from which the margin above the range is made. A
    // negative or vanishing square gives a tiny width and so practically no margin.
    const float h2 = w.U[0] * t * t + w.V[0] * t + w.W[0] + w.Ig / (c * c);
    float H = h2 < 1e-20f ? 1e-10f : std::sqrt(h2);
    if (pp.Npr_Phase == 7) {
      float eta = 0.0f;
      Peak_Shapes::Tch_Fwhm_Eta(H, w.X * t + w.Y / c, H, eta);
    }
    // The margin is in degrees of 2theta. A width of 0.3 and a Wdt of 8 give 4.8 degrees, or 14.4
    // for a phase with propagation vectors; a wavelength under 0.5 halves this and one above 2.5
    // triples it. Profile matching (Jbt 2 or -2) takes no margin.
    float mg = (ph.Nvk > 0 ? 6.0f : 2.0f) * H * p.Wdt;
    if (l1 < 0.5f) mg *= 0.5f;
    if (l1 > 2.5f) mg *= 3.0f;
    if (std::abs(ph.Jbt) == 2) mg = 0.0f;
    // The factor pi / 360 takes the margin from degrees of 2theta to radians of theta. The cap is
    // 89.5 degrees in theta, the same bound as the 179 degrees set on x_max below.
    L.s_max = std::sin(std::min(th + mg * pi / 360.0f, 1.5620697f)) / l1;
    // For a doublet the s range has to cover both wavelengths. The longer one reaches the smaller
    // s at a given angle and the shorter one the larger s, so the lower end is rescaled when l2 is
    // longer and the upper end when it is shorter. Reflections that fit one component alone are
    // sorted out by the x test in add_component.
    if (l1 < l2) L.s_min *= l1 / l2;
    if (l2 > 0.0f && l2 < l1) L.s_max *= l1 / l2;
    if (pp.Dlim > 0.001f) L.s_max = std::min(L.s_max, 0.5f / pp.Dlim);
    L.d_max = 0.5f / L.s_min, L.d_min = 0.5f / L.s_max;
    L.x_min = p.Thmin, L.x_max = std::min(p.Thmax + mg, 179.0f);
    return true;
  }
  if (p.Uni == 3 || p.Uni == 4) {
    // Q = 4 pi s and 1/d = 2 s, hence the two factors. These patterns get no margin and no Dlim
    // cut.
    const float f = p.Uni == 3 ? 1.0f / (4.0f * pi) : 0.5f;
    L.s_min = p.Thmin * f, L.s_max = p.Thmax * f;
    L.d_max = L.s_min > 0.0f ? 0.5f / L.s_min : 0.0f, L.d_min = L.s_max > 0.0f ? 0.5f / L.s_max : 0.0f;
    L.x_min = p.Thmin, L.x_max = p.Thmax;
    return true;
  }
  if (p.Uni == 1 || p.Uni == 2) return tof_limits(m, pattern, phase, L);
  fail(m, " Reflection generation: unknown kind of pattern (Uni " + std::to_string(p.Uni) + ")");
  return false;
}

// The centric group of the phase's lattice and Laue class, with its lines.
bool lattice_only_group(Control_File_Model& m, int pattern, int phase, RU::Space_Group_Type& sg, std::ostream* out) {
  static const std::pair<const char*, const char*> suffix[] = {
      {"-1", " -1"},    {"2/m", " 2/m"},       {"mmm", " m m m"}, {"4/m", " 4/m"},   {"4/mmm", " 4/m m m"}, {"-3", " -3"},
      {"-3m", " -3 m"}, {"6/m", " 6/m"},       {"6/mmm", " 6/m m m"}, {"m-3", " m -3"}, {"m-3m", " m -3 m"}};
  const auto& own = m.Phase(phase).SpG;
  const std::string laue = text::strip(own.Laue_Class);
  std::string sym = text::strip(own.Lattice_Letter).substr(0, 1) + " -1";
  for (const auto& [l, tail] : suffix)
    if (laue == l) sym = text::strip(own.Lattice_Letter).substr(0, 1) + tail;
  TELK_Crystallographic_Symmetry::Init_Err_Symm();
  TELK_Crystallographic_Symmetry::Set_SpaceGroup(sym, sg);
  // The outcome of Set_SpaceGroup is read from the library's shared error flag, not from a return
  // value, so the test has to follow the call directly.
  if (TELK_Crystallographic_Symmetry::Symm_Error_Flag)
    return fail(m, " Space group " + sym + ": " + TELK_Crystallographic_Symmetry::Symm_Error_Text), false;
  if (out)
    *out << "\n => Laue symmetry " << text::fit(sg.Laue_Class, 5) << " will be used to generate HKL for pattern# "
         << fio::write_I(pattern, 3) << "\n => Only Lattice reflection conditions are considered (magnetic phase)\n";
  return true;
}

// Step 3: the group of the generation, with its listing lines.
bool generation_group(Control_File_Model& m, int pattern, int phase, RU::Space_Group_Type& sg, std::ostream* out) {
  const auto& ph = m.Phase(phase);
  // sg stays unset on this path: the caller sees the same Shub_Group test and generates from
  // ph.MSpG instead.
  if (ph.Shub_Group != 0) {
    if (out)
      *out << "\n => Full List of symmetry operators for the Shubnikov group " << text::rtrim(text::fit(ph.MSpG.BNS_symb, 34))
           << " will be used to generate HKL for pattern# " << fio::write_I(pattern, 3) << '\n';
    return true;
  }
  if (ph.Isy != 0) {
    // The symbols are compared exactly, so "I 1" becomes "I -1" while any other symbol goes to the
    // library unchanged.
    static const char* tric[] = {"P 1", "A 1", "B 1", "C 1", "I 1", "F 1", "R 1"};
    const int j = std::abs(ph.Jbt);
    // A triclinic magnetic phase generates its reflections in the centric
    // group; the phase keeps its own symbol (its files name it).
    std::string sym = text::strip(ph.SpG_Symbol);
    if (j == 1 || j == 5 || j == 10)
      for (const char* t : tric)
        if (sym == t) sym = std::string(1, sym[0]) + " -1";
    TELK_Crystallographic_Symmetry::Init_Err_Symm();
    TELK_Crystallographic_Symmetry::Set_SpaceGroup(sym, sg);
    if (TELK_Crystallographic_Symmetry::Symm_Error_Flag)
      return fail(m, " Space group " + sym + ": " + TELK_Crystallographic_Symmetry::Symm_Error_Text), false;
  } else if (ph.Mag_Below == 1 && (std::abs(ph.Jbt) == 10 || std::abs(ph.Jbt) == 15)) {
    // Operators with time reversal: the magnetic reflections need not obey
    // the group's conditions, so a centric group of the same lattice and
    // Laue class keeps only the centring conditions.
    return lattice_only_group(m, pattern, phase, sg, out);
  } else {
    sg = ph.SpG;
  }
  if (out)
    *out << "\n => Laue symmetry " << text::fit(sg.Laue_Class, 5) << " will be used to generate HKL for pattern# "
         << fio::write_I(pattern, 3) << '\n';
  return true;
}

// Called before limit_to_dmin, so the x_max printed here is the one before that function lowers
// it. Without a listing stream nothing is done.
void report_limits(Control_File_Model& m, int pattern, int phase, const Limits& L, int n_gen, std::ostream* out) {
  if (!out) return;
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  *out << " => Reflections generated between S(1/d)min:" << fio::write_F(1.0 / L.d_max, 8, 4)
       << " A-1 and S(1/d)max:" << fio::write_F(1.0 / L.d_min, 8, 4) << " A-1\n"
       << " =>                                    dmax:" << fio::write_F(L.d_max, 8, 4)
       << " A   and      dmin:" << fio::write_F(L.d_min, 8, 4) << " A\n"
       << " => The number of reflections generated is: " << fio::write_I(n_gen, 6) << '\n'
       << " => The max. scatt. variable (gen.ref.) is: " << fio::write_F(L.x_max, 14, 4) << '\n';
  if (ph.Isy != 0 && pp.Irf == 0 && ph.Shub_Group == 0)
    *out << " => A new file with relevant HKLs for the present model will be written\n    because isym/=0\n\n";
  if (ph.Isy != 0 && pp.Irf < 0)
    *out << " => (hkl) progenitors generated from space group symbol\n"
            "     a file with hkl-satellites relevant to the present model\n     will be written\n\n";
}

// The generation context of one (pattern, phase) call.
struct Context {
  // phase_context fills this aggregate by position, so a member added or moved here must be added
  // or moved there too. The model is held by reference and must outlive the context.
  Control_File_Model& m;
  // max_rows bounds the whole table of the pattern, earlier phases included, not the rows of this
  // phase.
  int pattern, phase, max_rows;
  Limits L;
  Widths w;
  Intensity_Corrections::Metric M{};
  // nk multiplies the correction factor of every row; tau is the largest difference per index at
  // which two satellites count as equal.
  float nk = 1.0f, tau = 1e-4f;
  bool negative_pairs = false;
  // Effective indices (h plus k) of the rows accepted so far, filled for phases with propagation
  // vectors and searched by duplicate.
  std::vector<Vec3> satellites;
  std::ostream* out;
  float density;  // reflections per step of 2theta, times sin^2 cos
  bool intensity_from_pattern;
};

// Normally a vector is a duplicate when it equals a stored one or its negative: (1, 0, 0.5) is
// dropped once (-1, 0, -0.5) is in the list. With negative_pairs only the negative counts, so an
// equal vector is let through. The scan is linear, so the total cost grows with the square of the
// number of satellites.
bool duplicate(const Context& c, const Vec3& h) {
  for (const auto& q : c.satellites) {
    bool same = true, opposite = true;
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(h[i] - q[i]) >= c.tau) same = false;
      if (std::fabs(-h[i] - q[i]) >= c.tau) opposite = false;
    }
    if (c.negative_pairs ? opposite : (same || opposite)) return true;
  }
  return false;
}

// Layer axis index (0..2) or -1.
int layer_axis(const Run_Model::Phase_Record& ph) { return ph.Layer_Axis >= 1 && ph.Layer_Axis <= 3 ? ph.Layer_Axis - 1 : -1; }

// True when the two indices off the layer axis round to zero. Because of the rounding, a satellite
// such as (0.3, 0, 2) still counts as lying on the third axis.
bool across_zero(const Vec3& h, int ax) {
  for (int i = 0; i < 3; ++i)
    if (i != ax && std::lround(h[static_cast<std::size_t>(i)]) != 0) return false;
  return true;
}

// The first intensity of a profile-matching phase without atoms, from the
// observed net height at the point nearest the peak: height x FWHM (shared
// among the reflections expected per step) over the other factors of the
// intensity, so that the first pass starts near the observed pattern.
void first_intensity(Context& c, int row, float x, float sinth, float costh, float s, float lp) {
  auto& m = c.m;
  const auto& p = m.Pattern(c.pattern);
  // The row must already be in the table, because the orientation routines write their correction
  // into it by index and r.CORR is read back afterwards.
  auto& r = m.Reflections[static_cast<std::size_t>(c.pattern - 1)].Rows[static_cast<std::size_t>(row)];
  // The orientation routine of the pattern's kind records the row's
  // correction in CORR (none for Q and 1/d).
  float unused = 1.0f;
  if (p.Uni == 0)
    Intensity_Corrections::Preferred_Orientation_Cw(m, c.pattern, r.Component, row, c.phase, 4.0f * s * s, s * s,
                                                    r.H_Eff, c.M, sinth, unused);
  else if (p.Uni == 1)
    Tof_Factors::Preferred_Orientation_Tof(m, c.pattern, row, c.phase, 4.0f * s * s, s * s, r.H_Eff, c.M, 0.5f / s,
                                           unused, {}, nullptr);
  else if (p.Uni == 2)
    Tof_Factors::Preferred_Orientation_Ed(m, c.pattern, row, c.phase, 4.0f * s * s, s * s, r.H_Eff, c.M, unused, {},
                                          nullptr);
  const float corr = r.CORR;
  const int npts = std::min<int>(p.NPTS, static_cast<int>(std::min(p.TXV.size(), p.Y.size())));
  float net = 0.0f;
  if (npts > 0) {
    int j = 0;
    if (p.Const_Step && p.Step > 0.0f)
      j = static_cast<int>((x - p.Thmin) / p.Step + 1.5f);
    else
      j = TELK_Math_General::Locate_R(std::span<const float>(p.TXV.data(), static_cast<std::size_t>(npts)), npts, x);
    j = std::clamp(j, 1, npts);
    // The absolute value keeps a point below the background from giving a negative starting
    // intensity.
    net = std::fabs(p.Y[static_cast<std::size_t>(j - 1)] - Background_Model::Background_At_Point(m, j, c.pattern));
  }
  // Reflections per step at the peak: time of flight and energy by d, Q and
  // 1/d none.
  const float d = 0.5f / s;
  // The number of reciprocal lattice points grows as 1/d cubed, so a step in d holds a count
  // proportional to 1/d^4 and a step in energy one proportional to 1/d^2, written here as 4 s^2.
  const float n_step = p.Uni == 0   ? c.density * sinth * sinth * costh
                       : p.Uni == 1 ? c.density / (d * d * d * d)
                       : p.Uni == 2 ? c.density * 4.0f * s * s
                                    : 0.0f;
  const float scale = m.In_Pattern(c.phase, c.pattern).Slots.Par(1);
  const float den = lp * scale * corr * static_cast<float>(r.MLT);
  // The height is shared only when more than one reflection is expected per step. A net height of
  // 200 and a width of 0.3 give 60; with a denominator of 10 x 6 the intensity starts at 1. The
  // floor of 0.001 keeps the start above zero when the observed height is zero.
  const float top = std::max(net * r.REFS[0] / std::max(n_step, 1.0f), 0.001f);
  r.FF = den != 0.0f ? top / den : top;
}

// Steps 7-12 for one wavelength component; false when the run stops.
bool add_component(Context& c, const std::array<int, 3>& h0, const Vec3& hp, int ivk, int mult, float s, int t,
                   bool keep_outside) {
  // True does not mean that a row was added: a component outside the range is passed over and
  // still returns true. A caller that needs the row compares the table's size before and after.
  // False means that the table is full and the error is set.
  auto& m = c.m;
  const auto& p = m.Pattern(c.pattern);
  const auto& ph = m.Phase(c.phase);
  const auto& pp = m.In_Pattern(c.phase, c.pattern);
  const float lam = p.Lambda[static_cast<std::size_t>(t - 1)];
  float P = 0.0f, x = 0.0f, sval = 0.0f, sinth = 0.0f, costh = 1.0f, tanth = 0.0f, n10 = 1.0f;
  const float d = 0.5f / s;
  auto& tab = table_of(m, c.pattern);
  // The row this component takes, and the hkl-dependent shift of its position.
  const int row = static_cast<int>(tab.Rows.size());
  // row is the index the new row will have, but it is not in the table until push_back further
  // down. Code placed between the two must not look it up there.
  const LB::Metric_Coeffs metric = LB::Phase_Metric(m, c.phase, c.pattern);
  const float Q = 4.0f * s * s;
  float shift = 0.0f;
  if (p.Uni == 0) {
    const float s2 = s * s * lam * lam;
    // sin^2(theta) of 1 or more means that this wavelength cannot reach the reflection, and a
    // value near zero is the direct beam. Both are passed over even with keep_outside, since no
    // angle could be computed.
    if (s2 < 1e-10f || s2 >= 1.0f) return true;
    sinth = std::sqrt(s2), costh = std::sqrt(1.0f - s2), tanth = sinth / costh;
    const float twoth = 2.0f * std::atan(tanth);
    LB::Reflection_Shift(m, c.pattern, row, t, hp[0], hp[1], hp[2], c.phase, tanth, shift, Q, metric);
    // P is the position without zero shift and systematic terms, and x is where the peak appears
    // in the pattern. Range tests use x; the row stores P.
    P = twoth * 180.0f / pi + shift;
    // Neutron patterns take the SyCos term on cos(2theta).
    const bool cos2 = p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
    x = p.Glb[Glb_Slot::Zero] + p.Zero_i + p.Glb[Glb_Slot::SyCos] * (cos2 ? std::cos(twoth) : costh) +
        p.Glb[Glb_Slot::SySin] * std::sin(twoth) + P;
    sval = s2;
  } else if (p.Uni == 1) {
    const float zero = p.Glb[Glb_Slot::Zero] + p.Zero_i;
    LB::Reflection_Shift(m, c.pattern, row, t, hp[0], hp[1], hp[2], c.phase, d, shift, Q, metric);
    if (pp.Npr_Phase == 10) {
      const auto& g = p.Glb;
      // Weight between two relations of time and spacing. Where 1/d equals g[6] + xcross_i the
      // argument is zero and each relation counts half; away from that point one of them takes
      // over.
      n10 = 0.5f * tof_profiles::Erfcc((g[7] + p.Resolution.wcross_i) * (g[6] + p.Resolution.xcross_i - 1.0f / d));
      // In this profile P already holds the zero terms of both relations. In the other
      // time-of-flight profiles P is just Dtt1 d, and the zero is added in x.
      P = n10 * (zero + p.Dtt1_Eff * d) + (1.0f - n10) * (g[3] + p.Resolution.Zerot_i + p.Dtt1t_Eff * d - p.Dtt2t_Eff / d);
      x = P + shift;
    } else {
      P = p.Dtt1_Eff * d;
      x = zero + P + p.Dtt2_Eff * d * d + shift;
    }
    sval = d;
  } else if (p.Uni == 2) {
    LB::Reflection_Shift(m, c.pattern, row, t, hp[0], hp[1], hp[2], c.phase, 1.0f / d, shift, Q, metric);
    P = p.Dtt1_Eff / d;
    x = p.Glb[Glb_Slot::Zero] + p.Zero_i + P + p.Dtt2_Eff / (d * d) + shift;
    sval = d;
  } else {
    P = p.Uni == 3 ? 2.0f * pi / d : 1.0f / d;
    x = p.Glb[Glb_Slot::Zero] + p.Zero_i + P;
    sval = d;
  }
  // keep_outside is true for generated phases with propagation vectors, whose rows stay even when
  // the peak lies outside the range. Rows read from a file are always tested.
  if ((x > c.L.x_max || x < c.L.x_min) && !keep_outside) return true;
  if (static_cast<int>(tab.Rows.size()) >= c.max_rows) {
    if (c.out) *c.out << ' ' << fio::write_I(c.max_rows, 4) << "  Too many reflections\n";
    Run_Model::Write_Screen_Line(m, " Too many reflections" + fio::write_I(c.max_rows, 8));
    Run_Model::Write_Screen_Line(m, " For pattern number: " + fio::write_I(c.pattern, 8));
    return fail(m, " Too many reflections " + std::to_string(c.max_rows)), false;
  }
  if (ph.Nvk > 0) c.satellites.push_back(hp);
  Reflection_Row r;
  // H keeps the integer indices and H_Eff the vector with k added, which positions and widths use.
  // IHKL is the number of the propagation vector or, for a Shubnikov group, the nuclear/magnetic
  // mark.
  r.H = h0, r.H_Eff = hp, r.Component = t, r.Phase = c.phase, r.IHKL = ivk, r.MLT = mult;
  // A special reflection has five parameters of its own (a later entry of
  // the list wins).
  for (int e = 1; e <= pp.Nsp_Ref && e <= static_cast<int>(pp.Spec_Hkl.size()); ++e) {
    // Indices and vector number must agree exactly, so a symmetry equivalent of the listed
    // reflection is not recognised.
    const auto& q = pp.Spec_Hkl[static_cast<std::size_t>(e - 1)];
    if (q[0] == h0[0] && q[1] == h0[1] && q[2] == h0[2] && q[3] == ivk)
      r.SPEC_REF = -1, r.ICOD = m.Special_Slot(c.phase, c.pattern, e);
  }
  const int ax = layer_axis(ph);
  // The factor is given sin^2(theta) for 2theta patterns and the spacing d for the others.
  const float cf = Intensity_Corrections::Lorentz_Polarisation_Factor(m, c.phase, c.pattern, p.Uni == 0 ? sval : d,
                                                                     sinth, costh, P, t);
  float yL = 0.0f, b = 1.0f;
  if (ax >= 0) {
    const float ra = ph.Cell_Rec.RCell_Len[static_cast<std::size_t>(ax)];
    const float along = hp[static_cast<std::size_t>(ax)];
    // Reflections off the layer axis get a width term proportional to the index along that axis.
    // Those on the axis stay sharp and, when the index is a multiple of Layer_Order, are
    // strengthened by that order: with an order of 2, (0 0 4) has b = 2, while (1 0 4) keeps b = 1
    // and gets a non-zero yL.
    if (!across_zero(hp, ax)) yL = along * ra * ra * d;
    else if (ph.Layer_Order > 0 && std::lround(along) % ph.Layer_Order == 0) b = static_cast<float>(ph.Layer_Order);
  }
  // Comes before the widths because they add r.GGI, r.CCI, r.ALFI and r.BETI, which nothing else
  // in this function sets.
  if (p.Res != 0) Instrument_Resolution_Files::Set_Row_Resolution_Terms(p, t, P, tanth, costh, d, r);
  // The hkl-dependent strain (S) and size (L) terms of the widths.
  float S = 0.0f, L = 0.0f;
  LB::STRAIN(m, c.pattern, row, hp[0], hp[1], hp[2], c.phase, S, Q, metric);
  LB::Size_Broadening(m, c.pattern, row, t, hp[0], hp[1], hp[2], c.phase, L, Q, metric);
  const auto& w = c.w;
  const int ti = t - 1;
  // Xi divides the strain between the two shapes: (1 - Xi)^2 S goes into the squared Gaussian
  // width and Xi sqrt(S) into the Lorentzian one. With Xi = 0.25 and S = 0.04 these are 0.0225 and
  // 0.05. The absolute value guards the root against a negative S.
  const float xi = w.Xi, cs = (1.0f - xi) * (1.0f - xi), rS = std::sqrt(std::fabs(S));
  const bool tch = pp.Npr_Phase == 7;
  if (p.Uni == 0) {
    const float t2 = tanth * tanth;
    if (tch) {
      float hg2 = (w.U[ti] + cs * S) * t2 + w.V[ti] * tanth + w.W[ti] + w.Ig / (costh * costh);
      // The layer term is an angle in radians, brought to degrees of 2theta and added to the
      // Gaussian width in quadrature.
      const float lb = yL * lam * rad_to_2theta / costh;
      hg2 += lb * lb + r.GGI;
      const float HG = hg2 < 0.0f ? 0.0f : std::sqrt(hg2);
      const float HL = (L + w.Y) / costh + (w.X + xi * rS) * tanth + r.CCI;
      r.HALFG = HG, r.HALFL = HL;
      Peak_Shapes::Tch_Fwhm_Eta(HG, HL, r.REFS[0], r.GAM);
    } else {
      float h2 = (w.U[ti] + S) * t2 + w.V[ti] * tanth + w.W[ti] + w.Ig / (costh * costh);
      // This profile has two widths per peak: the one in REFS[0] and a second one from slots 46 to
      // 48, kept in HALFL. Shp1 widens the first up to 90 degrees and Shp2 the second above it.
      // The tests on t2 avoid a division by zero.
      if (pp.Npr_Phase == 11) {
        if (x <= 90.0f && t2 > 0.0f) h2 += w.Shp1 / t2;
        float hr2 = (w.U_R + S) * t2 + w.V_R * tanth + w.W_R + w.Ig / (costh * costh);
        if (x > 90.0f && t2 > 0.0f) hr2 += w.Shp2 / t2;
        r.HALFL = hr2 < 0.0f ? 0.0f : std::sqrt(hr2);
      }
      r.REFS[0] = h2 < 0.0f ? 0.0f : std::sqrt(h2);
    }
  } else if (p.Uni == 1) {
    // Widths and exponential rates: the phase's values plus the resolution file's.
    const auto& res = p.Resolution;
    const auto& sl = pp.Slots;
    const float d2 = d * d, wl = yL * p.Dtt1_Eff * d;
    // A variance in powers of d: W is the constant term, V with the strain goes with d^2, and U
    // with Ig goes with d^4. The layer term is a full width, so its square is divided by 5.5451775
    // to make it a variance.
    const float sig2 = w.W[0] + res.Sig0_i + d2 * (w.V[0] + res.Sig1_i + cs * S + d2 * (w.U[0] + res.Sig2_i + w.Ig)) +
                       r.GGI + wl * wl / 5.5451775f;
    const float HL = (sl.Par(46) + res.Gamma2_i + L) * d2 + (sl.Par(47) + res.Gamma1_i + sl.Par(49) + xi * rS) * d +
                     sl.Par(48) + res.Gamma0_i + r.CCI;
    // HALFG holds a variance here, while the 2theta and energy branches store a full width in the
    // same field. The next line turns the variance into a full width before it is combined with
    // HL.
    r.HALFG = sig2, r.HALFL = HL;
    Peak_Shapes::Tch_Fwhm_Eta(std::sqrt(5.5451775f * std::max(sig2, 0.0f)), HL, r.REFS[0], r.GAM);
    if (!tch) {
      const bool rates = pp.Npr_Phase >= 8;
      // Below profile 8 the rate terms are zero, the resolution file's share included. The
      // formulas that use them are chosen by the pattern's Npr, not by the phase's profile number.
      auto prime = [&](int slot, float inst) { return rates ? sl.Par(slot) + inst : 0.0f; };
      const float a0 = prime(14, res.Alpha0_i), b0 = prime(35, res.Beta0_i), a1 = prime(36, res.Alpha1_i),
                  b1 = prime(37, res.Beta1_i);
      // Zero stays zero, so a rate that was not given does not become infinite.
      auto inverse = [](float v) { return v != 0.0f ? 1.0f / v : 0.0f; };
      if (p.Npr == 9) {
        // Profile 9 stores the rates themselves, whereas 10 and 13 store the inverse of the summed
        // terms. A reader of REFS[4] and REFS[5] must therefore know the profile.
        r.REFS[4] = a0 + a1 / d + r.ALFI;
        r.REFS[5] = b0 + b1 / (d2 * d2) + r.BETI;
      } else if (p.Npr == 10) {
        const float a0t = prime(60, res.Alpha0t_i), b0t = prime(61, res.Beta0t_i), a1t = prime(62, res.Alpha1t_i),
                    b1t = prime(63, res.Beta1t_i);
        // Uses the same weight n10 as the position; for a phase whose own profile is not 10 it is
        // still 1, and the second set of terms drops out.
        r.REFS[4] = inverse(n10 * (a0 + a1 * d) + (1.0f - n10) * (a0t - a1t / d));
        r.REFS[5] = inverse(n10 * (b0 + b1 * d) + (1.0f - n10) * (b0t - b1t / d));
      } else if (p.Npr == 13) {
        r.REFS[4] = inverse(a0 + a1 * d * p.Glb[Glb_Slot::TOF_2Theta]) + r.ALFI;
        r.REFS[5] = inverse(b0) + r.BETI;
      }
    }
  } else if (p.Uni == 2) {
    // The widths follow the energy without zero shift or quadratic term.
    const float E = P;
    if (tch) {
      const float hg2 = (w.U[0] + cs * S) * E * E + w.V[0] * E + w.W[0] + w.Ig + r.GGI;
      const float HG = hg2 < 0.0f ? 0.0f : std::sqrt(hg2);
      const float HL = (w.X + xi * rS) * E + L + w.Y + r.CCI;
      r.HALFG = HG, r.HALFL = HL;
      Peak_Shapes::Tch_Fwhm_Eta(HG, HL, r.REFS[0], r.GAM);
    } else {
      const float h2 = (w.U[0] + S) * E * E + w.V[0] * E + w.W[0] + w.Ig + L + r.GGI;
      r.REFS[0] = std::sqrt(std::max(h2, 0.0f));
    }
  } else {
    // A polynomial in 1/d that is itself the width, not its square, so no root is taken. For Q it
    // is scaled by 2 pi because Q = 2 pi / d.
    const float v = (w.U[ti] / d + S + w.V[ti]) / d + w.W[ti] + w.Ig + L;
    r.REFS[0] = std::fabs(p.Uni == 3 ? 2.0f * pi * v : v);  // linear width for Q and 1/d
  }
  // Sort_Pattern_Reflections orders the rows by this entry.
  r.REFS[1] = P;
  r.REFS[2] = b * cf * c.nk;
  // The same product without the Lorentz-polarisation factor cf. Whatever later scales REFS[2] by
  // an intensity has to scale this one as well, as Read_Reflection_File does.
  r.Lp_Rest = b * c.nk;
  r.REFS[3] = sval;
  // Appending can move the rows, so references to earlier rows must not be used after this point.
  // first_intensity comes after it because it works on the stored row.
  tab.Rows.push_back(r);
  if (c.intensity_from_pattern) first_intensity(c, static_cast<int>(tab.Rows.size()) - 1, x, sinth, costh, s, cf);
  return true;
}

// The context of one (pattern, phase) call, the phase's earlier rows of the
// pattern dropped (its rows start after those of the earlier phases).
Context phase_context(Control_File_Model& m, int pattern, int phase, int MaxREFLX, std::ostream* listing) {
  auto& tab = table_of(m, pattern);
  // Everything from the phase's first row on is cut, rows of later phases included, so filling an
  // earlier phase again means that the later ones must be filled again too.
  tab.Rows.resize(static_cast<std::size_t>(tab.First_Row(phase)));
  tab.NREF[static_cast<std::size_t>(phase - 1)] = 0;
  // The row limit is at least 2: MaxREFLX values of 0 and 1 both give 2, while 5000 stays 5000.
  return Context{m, pattern, phase, std::max(MaxREFLX - 2, 0) + 2, {}, widths_of(m.In_Pattern(phase, pattern)), {},
                 1.0f, 1e-4f, false, {}, listing, 0.0f, false};
}

// Reflections of the phase expected per step of 2theta, before the factor
// sin^2(theta) cos(theta) of each reflection.
float reflection_density(const Run_Model::Pattern_Record& p, const Run_Model::Phase_Record& ph) {
  // Too few points give a density of 0, and first_intensity then uses the height unshared.
  if (p.NPTS < 2 || p.TXV.size() < static_cast<std::size_t>(p.NPTS)) return 0.0f;
  const float step = (p.TXV[static_cast<std::size_t>(p.NPTS - 1)] - p.TXV[0]) / static_cast<float>(p.NPTS - 1);
  // A sphere of radius 1/d holds 4/3 pi V / d^3 lattice points. Its change with d gives 4 pi V /
  // d^4, and a step in time is step / Dtt1 in d. The powers of d are put in by first_intensity,
  // for each reflection.
  if (p.Uni == 1 || p.Uni == 2) return p.Dtt1_Eff > 0.0f ? 4.0f * pi * ph.Cell_Rec.Cell_Vol * step / p.Dtt1_Eff : 0.0f;
  return step * ph.Cell_Rec.Cell_Vol * 0.8772982f / (p.Lambda[0] * p.Lambda[0] * p.Lambda[0]);
}

// The user's lower d limit (DLIM above 0.001) on the x range of a 2theta,
// time-of-flight or energy pattern: the listing's lines (`head`, the limit
// and `unit`, then the new end of the range after `indent`); empty when no
// limit is set.
std::string limit_to_dmin(Context& c, const Run_Model::Pattern_Record& p, const Run_Model::Phase_Pattern_Record& pp,
                          const std::string& head, const std::string& unit, const std::string& indent) {
  // Besides building the text this narrows c.L, so it must run even without a listing and before
  // the first add_component.
  if (pp.Dlim <= 0.001f) return {};
  std::string t = head + fio::write_F(pp.Dlim, 14, 6) + unit + "\n";
  if (p.Uni == 0) {
    // Bragg's law at the first wavelength: 1.54 with a limit of 1.0 gives asin(0.77) and so 100.7
    // degrees. The ratio is held at 1 because a limit below lambda / 2 lies beyond any angle; x2
    // is then 180 and does not restrict.
    const float x2 = 2.0f * std::asin(std::min(p.Lambda[0] / (2.0f * pp.Dlim), 1.0f)) * 180.0f / pi;
    c.L.x_max = std::min(c.L.x_max, x2);
    t += indent + "2Theta(max) = " + fio::write_F(c.L.x_max, 14, 6) + " degrees \n";
  } else if (p.Uni == 1) {
    c.L.x_min = std::max(c.L.x_min, pp.Dlim * p.Dtt1_Eff);
    t += indent + "T.O.F.(min) = " + fio::write_F(c.L.x_min, 14, 6) + " micro-seconds \n";
  } else if (p.Uni == 2) {
    c.L.x_max = std::min(c.L.x_max, p.Dtt1_Eff / pp.Dlim);
    t += indent + "Energy(max) = " + fio::write_F(c.L.x_max, 14, 6) + " KeV \n";
  }
  return t;
}

// Wavelength components of each reflection: two for a constant-wavelength
// doublet.
int wavelength_components(const Run_Model::Pattern_Record& p) {
  // A second wavelength that is zero or equal to the first within 1e-6 does not count, which
  // avoids two identical rows per reflection.
  const bool two = std::fabs(p.Lambda[1]) >= 0.001f && std::fabs(p.Lambda[1] - p.Lambda[0]) >= 1e-6f && p.Uni == 0;
  return two ? 2 : 1;
}

// The phase's row count from r0 on, recorded in the table and the model.
int close_phase_rows(Control_File_Model& m, int pattern, int phase, int r0) {
  // Rows are counted, not reflections, so a doublet counts twice. The phase's block must be the
  // last in the table, since the count runs to its end.
  auto& tab = table_of(m, pattern);
  const int n = static_cast<int>(tab.Rows.size()) - r0;
  tab.NREF[static_cast<std::size_t>(phase - 1)] = n;
  m.In_Pattern(phase, pattern).Nref_Phase = n;
  return n;
}

}  // namespace

// An early return leaves the phase's NREF at 0, since phase_context clears it and close_phase_rows
// sets it at the end. Rows appended up to then remain in the table but are not counted.
void Generate_Reflections(Control_File_Model& m, int pattern, int MaxREFLX, int phase, std::ostream* listing) {
  try {
    auto& ph = m.Phase(phase);
    auto& pp = m.In_Pattern(phase, pattern);
    const auto& p = m.Pattern(pattern);
    auto& tab = table_of(m, pattern);
    const int r0 = tab.First_Row(phase);
    Context c = phase_context(m, pattern, phase, MaxREFLX, listing);
    // When the vectors are treated as equivalent and the phase has a moment, one row stands for
    // all of them: the correction is multiplied by their number, and the duplicate test becomes
    // stricter and looks for opposite vectors alone.
    c.negative_pairs = ph.K_Equiv_Flag == "Y" && ph.Eff_Moment != 0;
    if (c.negative_pairs) c.nk = static_cast<float>(ph.Nvk), c.tau = 1e-5f;
    if (!limits_of(m, pattern, phase, c.L)) return;
    c.M = Intensity_Corrections::Reflection_Metric(ph.Cell_Rec);
    // Profile matching: with atoms the first intensity is the structure
    // factor's (formed once the species are set up), without atoms it is
    // taken from the observed pattern.
    c.intensity_from_pattern = std::abs(ph.Jbt) == 2 && ph.Nat == 0;
    c.density = reflection_density(p, ph);
    RU::Space_Group_Type sg;
    if (!generation_group(m, pattern, phase, sg, listing)) return;
    // The estimate saturates at the largest int: the margin is added in double.
    const double cap = std::max(RU::Get_MaxNumRef(c.L.s_max, ph.Cell_Rec.Cell_Vol, c.L.s_min, 1), 0) + 100.0;
    // A range whose unique reflections could not fit even at the highest
    // multiplicity (48; cap counts the sphere's points twice, with a margin)
    // is refused before the list is made.
    if (cap / 120.0 > static_cast<double>(c.max_rows) || cap >= static_cast<double>(std::numeric_limits<int>::max())) {
      if (c.out) *c.out << ' ' << fio::write_I(c.max_rows, 4) << "  Too many reflections\n";
      Run_Model::Write_Screen_Line(m, " Too many reflections" + fio::write_I(c.max_rows, 8));
      Run_Model::Write_Screen_Line(m, " For pattern number: " + fio::write_I(pattern, 8));
      return fail(m, " Too many reflections " + std::to_string(c.max_rows));
    }
    // The generators write into this buffer and return the used length in n_gen, so it is sized
    // beforehand from the estimate with its margin.
    std::vector<RU::Reflect_Type> gen(static_cast<std::size_t>(cap));
    int n_gen = 0;
    RU::Init_Err_Refl();
    // A Shubnikov group marks each reflection nuclear (0), magnetic (1) or both (2).
    const bool shub = ph.Shub_Group != 0;
    if (shub)
      RU::Hkl_Gen_Shub(ph.Cell_Rec, ph.MSpG, c.L.s_max, n_gen, gen);
    else
      RU::Hkl_Gen(ph.Cell_Rec, sg, true, c.L.s_min, c.L.s_max, n_gen, gen);
    if (RU::Refl_Err_Flag) return fail(m, " Reflection generation failed: " + RU::Refl_Err_Text);
    report_limits(m, pattern, phase, c.L, n_gen, listing);
    const std::string dlim = limit_to_dmin(c, p, pp, " => Generation of reflections limited by user to d > dmin: ",
                                           " Angstroms", std::string(41, ' '));
    if (listing) *listing << dlim;
    // The vector count is limited to the vectors that are present, which keeps the Kvec indexing
    // in bounds.
    const int nvk = std::min<int>(ph.Nvk, static_cast<int>(ph.Kvec.size()));
    const int nt = wavelength_components(p);
    const int ax = layer_axis(ph);
    bool origin_done = false;
    for (int i = 0; i < n_gen; ++i) {
      const auto& g = gen[static_cast<std::size_t>(i)];
      // The packed word holds indices -128..127.
      if (std::abs(g.H[0]) > 127 || std::abs(g.H[1]) > 127 || std::abs(g.H[2]) > 127) continue;
      const Vec3 h{static_cast<float>(g.H[0]), static_cast<float>(g.H[1]), static_cast<float>(g.H[2])};
      // On the layer axis only multiples of Layer_Order are kept: with an order of 2, (0 0 3) goes
      // and (0 0 4) stays. A negative index works too, since its remainder is also non-zero when
      // it is no multiple.
      if (ax >= 0 && across_zero(h, ax) && ph.Layer_Order > 0 && g.H[static_cast<std::size_t>(ax)] % ph.Layer_Order != 0)
        continue;
      // The satellites of the origin, k itself, are added once before the first reflection that
      // gets this far. A zero vector is left out because it would be the origin. The multiplicity
      // of 2 stands for k and -k. They are not tested against the s limits, and keep_outside is
      // true.
      if (!origin_done && nvk > 0) {
        origin_done = true;
        for (int j = 1; j <= nvk; ++j) {
          const auto& k = ph.Kvec[static_cast<std::size_t>(j - 1)];
          if (std::fabs(k[0]) + std::fabs(k[1]) + std::fabs(k[2]) < 1e-5f) continue;
          const float s = RU::Hs_R(k, ph.Cell_Rec);
          for (int t = 1; t <= nt; ++t)
            if (!add_component(c, {0, 0, 0}, k, j, ph.K_Equiv_Flag == "Y" ? 1 : 2, s, t, true)) return;
        }
      }
      // The second pass takes -h + k, which stands for the satellite h - k through the Friedel
      // pair. Without propagation vectors a single pass with j = 0 suffices.
      for (int pass = 1; pass <= (nvk > 0 ? 2 : 1); ++pass) {
        const int sign = pass == 1 ? 1 : -1;
        // j = 0 is the reflection without a vector. It belongs to the first pass and is left out
        // when Irf is -1, which then leaves satellites alone.
        const int jfirst = pass == 1 && pp.Irf != -1 ? 0 : 1;
        for (int j = jfirst; j <= nvk; ++j) {
          Vec3 hp{sign * h[0], sign * h[1], sign * h[2]};
          if (j > 0)
            for (int q = 0; q < 3; ++q) hp[q] += ph.Kvec[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(q)];
          // Tested once before the loop over wavelengths. Inside the loop the second component of
          // a doublet would be refused as a duplicate of the first.
          if (nvk > 0 && !c.satellites.empty() && duplicate(c, hp)) continue;
          const float s = RU::Hs_R(hp, ph.Cell_Rec);
          if (s > c.L.s_max || s < c.L.s_min) continue;
          const std::array<int, 3> h0{sign * g.H[0], sign * g.H[1], sign * g.H[2]};
          for (int t = 1; t <= nt; ++t)
            if (!add_component(c, h0, hp, shub ? g.Contribution : j, g.Mult, s, t, nvk > 0)) return;
        }
      }
    }
    const int n = close_phase_rows(m, pattern, phase, r0);
    if (pp.Dlim > 0.001f && listing)
      *listing << " => The effective number of generated reflections is: " << fio::write_I(r0 + n, 8) << '\n';
    // Comes after close_phase_rows because the sort takes the length of the phase's block from the
    // table.
    Sort_Pattern_Reflections(m, pattern, phase);
  } catch (const std::exception& e) {
    fail(m, std::string(" Reflection generation: ") + e.what());
  }
}

namespace {

// The 2theta reach of a reflection file: unlike generation, the margin above
// Thmax is the Caglioti width there times Wdt (at most 10 degrees). Time of
// flight and energy take the generation's reach without its excluded-region
// rules.
void file_limits(Control_File_Model& m, int pattern, int phase, const Widths& w, Limits& L) {
  const auto& p = m.Pattern(pattern);
  const auto& pp = m.In_Pattern(phase, pattern);
  const bool dlim = pp.Dlim > 0.001f;
  const float l1 = p.Lambda[0], l2 = p.Lambda[1];
  if (p.Uni == 0) {
    const float th = 0.5f * p.Thmax * pi / 180.0f, t = std::tan(th);
    // The absolute value lets a negative Caglioti sum still give a margin, unlike in limits_of. A
    // sum of 0.04 and a Wdt of 8 give 1.6 degrees of 2theta.
    const float u = std::fabs((w.U[0] * t + w.V[0]) * t + w.W[0]);
    const float mg = std::abs(m.Phase(phase).Jbt) == 2 ? 0.0f : std::min(std::sqrt(u) * p.Wdt, 10.0f) * pi / 360.0f;
    const float thm = std::min(th + mg, 1.5620697f);
    L.s_max = std::sin(thm) / l1;
    if (dlim) L.s_max = std::min(L.s_max, 0.5f / pp.Dlim);
    if (l2 > 0.0f && l2 < l1) L.s_max *= l1 / l2;
    L.x_min = p.Thmin, L.x_max = 2.0f * thm * 180.0f / pi;
  } else if (p.Uni == 1 || p.Uni == 2) {
    // The result can be ignored: limits_of has already succeeded for this phase, and without the
    // excluded regions the range can only be as wide or wider. Q and 1/d patterns keep what
    // limits_of set.
    tof_limits(m, pattern, phase, L, false);
  }
}

// The reflection file of the phase: the one its FILE_HKL command names, or
// the first that exists of the names the job tries for it.
std::string reflection_file_name(Control_File_Model& m, int pattern, int phase, std::string& tried) {
  const auto& pp = m.In_Pattern(phase, pattern);
  // A name given by the user is returned without looking whether the file exists; the caller
  // reports a failure to open it.
  if (!pp.Hkl_File.empty()) return pp.Hkl_File;
  m.Reflection_Fallback = 0;
  for (const std::string& f : Intensity_File::File_Tries(m, pattern, phase)) {
    // The fallback mark is set as soon as one earlier name has failed. The names tried are
    // collected for the error message, and an empty result means that none could be opened.
    if (!tried.empty()) m.Reflection_Fallback = 1;
    if (std::ifstream(f).good()) return f;
    tried += (tried.empty() ? "" : ", ") + f;
  }
  return {};
}

// The numbers of a reflection line: the file's numbers read in free format,
// a record continuing on the next line when it holds too few.
struct Number_Stream {
  // Held by reference, so the file stream must outlive this object.
  std::istream& in;
  std::istringstream line;
  // A new reflection starts on a new line: what is left of the last is not
  // read.
  void new_record() {
    line.str({});
    // Clears the end-of-line state as well as the text; otherwise the stream would stay failed and
    // refuse the next line.
    line.clear();
  }
  bool next(double& v) {
    for (;;) {
      std::string w;
      if (line >> w) {
        for (char& ch : w)
          if (ch == ',') ch = ' ';
        // A word that does not start with a number is skipped, and so are blank lines. Commas were
        // turned into blanks when the line was loaded, so "1,2,3" gives three numbers.
        std::istringstream t(w);
        if (t >> v) return true;
        continue;
      }
      std::string l;
      if (!std::getline(in, l)) return false;
      for (char& ch : l)
        if (ch == ',') ch = ' ';
      line.clear();
      line.str(l);
    }
  }
};

}  // namespace

void Read_Reflection_File(Control_File_Model& m, int pattern, int MaxREFLX, int phase, std::ostream* listing) {
  try {
    auto& ph = m.Phase(phase);
    auto& pp = m.In_Pattern(phase, pattern);
    const auto& p = m.Pattern(pattern);
    auto& tab = table_of(m, pattern);
    const int r0 = tab.First_Row(phase);
    const int irf = std::abs(pp.Irf), jbt = ph.Jbt;
    Context c = phase_context(m, pattern, phase, MaxREFLX, listing);
    // Kind 1 lists indices, kind 2 adds an intensity and kind 3 two values for ASFA and BSFA. The
    // sign plays no part when reading.
    if (irf < 1 || irf > 3) return fail(m, " Illegal IRF value ");
    if (!limits_of(m, pattern, phase, c.L)) return;
    // Must follow limits_of, whose upper limits it replaces for 2theta, time-of-flight and energy
    // patterns.
    file_limits(m, pattern, phase, c.w, c.L);
    c.M = Intensity_Corrections::Reflection_Metric(ph.Cell_Rec);
    // Profile matching from an index list starts from the observed pattern.
    c.intensity_from_pattern = std::abs(jbt) == 2 && irf == 1;
    c.density = reflection_density(p, ph);
    const std::string dlim =
        limit_to_dmin(c, p, pp, " => Reading of reflections limited by user to d > ", " Angtroms", std::string(32, ' '));
    if (listing) *listing << dlim;
    if (listing) {
      static const char* laue[] = {"-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R", "-3m R", "-3", "-3m1", "-31m", "6/m",
                                   "6/mmm", "m-3", "m-3m"};
      const std::string l = ph.Laue >= 1 && ph.Laue <= 14 ? laue[ph.Laue - 1] : ph.SpG.Laue_Class;
      *listing << "\n => Given Laue symmetry " << text::fit(l, 5) << " Indices are read from file\n";
    }
    std::string tried;
    const std::string name = reflection_file_name(m, pattern, phase, tried);
    std::ifstream in;
    if (!name.empty()) in.open(name);
    if (!in.is_open() || !in) {
      if (!pp.Hkl_File.empty()) return fail(m, " => Error opening the file " + name);
      return fail(m, " => Error opening a (hkl)-file: " + tried);
    }
    if (listing && !pp.Hkl_File.empty()) *listing << " => Reflections file name: " << name << '\n';
    // Header: a title, a line (the next one when it starts with "!") that
    // may give the ATZ, and the propagation vectors.
    std::string line;
    std::getline(in, line);
    if (std::getline(in, line) && !line.empty() && line[0] == '!') std::getline(in, line);
    // "ATZ: 512.5" sets ATZ to 512.5. Without the label, or without a number after it, the phase
    // keeps its value.
    if (const auto at = line.find("ATZ:"); at != std::string::npos) {
      std::istringstream t(line.substr(at + 4));
      float atz = 0.0f;
      if (t >> atz) ph.ATZ = atz;
    }
    const int nvk = std::min<int>(ph.Nvk, static_cast<int>(ph.Kvec.size()));
    // Index lists of these magnetic phases have one more header line before the reflections and,
    // with propagation vectors, another one after the vector count.
    const bool magnetic_list = irf == 1 && (std::abs(jbt) == 1 || std::abs(jbt) == 10);
    if (nvk > 0) {
      std::string head;
      std::getline(in, head);
      // Starts at -1, which matches no real count, so a short or unreadable header line ends in
      // the error below. The count itself is taken from fixed columns, the three characters after
      // the first 31.
      int n = -1;
      if (head.size() > 31) {
        std::istringstream t(head.substr(31, 3));
        t >> n;
      }
      if (n != ph.Nvk) {
        Run_Model::Write_Screen_Line(m, " => Header: " + text::rtrim(line));
        return fail(m, " Wrong number of k-vectors!! ");
      }
      if (magnetic_list) std::getline(in, head);
      for (int q = 0; q < n && std::getline(in, head); ++q) {
        std::istringstream t(head);
        int j = 0;
        std::array<float, 3> k{};
        // A line that cannot be read or names an unknown vector is passed over. A vector that
        // differs by 1e-4 or more brings one warning, and the phase's own vector is still the one
        // used.
        if (!(t >> j >> k[0] >> k[1] >> k[2]) || j < 1 || j > nvk) continue;
        const auto& own = ph.Kvec[static_cast<std::size_t>(j - 1)];
        for (int i = 0; i < 3; ++i)
          if (std::fabs(k[static_cast<std::size_t>(i)] - own[static_cast<std::size_t>(i)]) >= 1e-4f) {
            Run_Model::Write_Screen_Line(m, " Warning! difference between read and supplied K-vectors:" +
                                                fio::write_I(j, 3));
            break;
          }
      }
    }
    if (magnetic_list) std::getline(in, line);
    const int nt = wavelength_components(p);
    const float scale = pp.Slots.Par(1);
    Number_Stream ns{in, {}};
    for (;;) {
      double v[8] = {};
      // Indices and multiplicity make 4. With propagation vectors and intensities it is 6, in the
      // order h k l, vector number, multiplicity, intensity.
      const int count = 4 + (nvk > 0 ? 1 : 0) + (irf == 2 ? 1 : irf == 3 ? 2 : (ph.Sol == 1 ? 1 : 0));
      int got = 0;
      ns.new_record();
      while (got < count && ns.next(v[got])) ++got;
      // End of file and an incomplete last record both end the list, and the incomplete record is
      // dropped.
      if (got < count) break;
      const std::array<int, 3> h0{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])};
      int at = 3, ivk = 0;
      if (nvk > 0) ivk = static_cast<int>(v[at++]);
      const int mult = static_cast<int>(v[at++]);
      // With a single value in the record, b reads the next element of v, which is still 0. The
      // highest index reached is 6, inside the 8 elements.
      const double a = v[at], b = v[at + 1];
      Vec3 hp{static_cast<float>(h0[0]), static_cast<float>(h0[1]), static_cast<float>(h0[2])};
      // A vector number of 0 or out of range adds nothing to hp, but the row still stores the
      // number as read.
      if (ivk >= 1 && ivk <= nvk)
        for (int q = 0; q < 3; ++q) hp[q] += ph.Kvec[static_cast<std::size_t>(ivk - 1)][static_cast<std::size_t>(q)];
      const float s = RU::Hs_R(hp, ph.Cell_Rec);
      // Only the upper limit is tested in s; the lower end is left to the x test in add_component.
      if (s > c.L.s_max) continue;
      // Remains -1 when the first wavelength falls outside the range; the second then works out
      // its own intensity.
      int first = -1;  // the row of the first wavelength
      for (int t = 1; t <= nt; ++t) {
        const std::size_t before = tab.Rows.size();
        if (!add_component(c, h0, hp, ivk, mult, s, t, false)) return;
        if (tab.Rows.size() == before) continue;
        if (t == 1) first = static_cast<int>(before);
        const int q = static_cast<int>(before);
        auto& r = tab.Rows[before];
        // lp is read before REFS[2] is multiplied by the file's intensity below. It already
        // contains the layer factor and the factor nk.
        const float lp = r.REFS[2], lw = p.Lambda_Weight[static_cast<std::size_t>(t - 1)];
        const float Iobs = static_cast<float>(a);
        if (std::abs(jbt) == 2 || std::abs(jbt) == 3) {
          // In these cases the file holds an amplitude, so its square is stored as the intensity.
          if (jbt == -3 || (jbt == -2 && irf == 2)) r.FF = Iobs * Iobs;
          // Each records the row's correction in CORR; the intensity is not used.
          float unused = 1.0f;
          // For an index list in 2theta the correction was already recorded by first_intensity,
          // inside add_component.
          if (p.Uni == 0 && !c.intensity_from_pattern) {
            const float sinth = std::sqrt(std::max(r.REFS[3], 0.0f));
            Intensity_Corrections::Preferred_Orientation_Cw(m, pattern, t, q, phase, 4.0f * s * s, s * s, hp, c.M,
                                                            sinth, unused);
          } else if (p.Uni == 1) {
            Tof_Factors::Preferred_Orientation_Tof(m, pattern, q, phase, 4.0f * s * s, s * s, hp, c.M, 0.5f / s, unused, {}, nullptr);
          } else if (p.Uni == 2) {
            Tof_Factors::Preferred_Orientation_Ed(m, pattern, q, phase, 4.0f * s * s, s * s, hp, c.M, unused, {}, nullptr);
          }
        } else if (irf == 2) {
          // Phases outside profile matching carry the file's intensity as a factor of the
          // correction, so both products are scaled alike.
          r.REFS[2] = Iobs * lp;
          r.Lp_Rest *= Iobs;
        }
        if (irf == 3) r.ASFA = static_cast<float>(a), r.BSFA = static_cast<float>(b);
        if (irf == 1 && ph.Sol == 1) r.FHASEN = static_cast<float>(a);
        const float den = static_cast<float>(mult) * lp * r.CORR;
        // Divides the observed intensity by the other factors: 1200 with weight 1, multiplicity 6,
        // lp 10 and correction 1 gives 20. A zero denominator gives 0 and not an infinite value.
        if (jbt == 3) r.FF = den != 0.0f ? Iobs * lw / den : 0.0f;
        // The file holds the first wavelength's intensity: later components
        // take the first one's value, as the cycle gives them.
        if (jbt == 2 && irf == 2)
          r.FF = t > 1 && first >= 0 ? tab.Rows[static_cast<std::size_t>(first)].FF
                                          : den * scale != 0.0f ? Iobs * lw / (den * scale) : 0.0f;
        // From an index list the first intensity carries the wavelength's
        // weight and no orientation correction.
        if (c.intensity_from_pattern) r.FF *= r.CORR * lw;
      }
    }
    const int n = close_phase_rows(m, pattern, phase, r0);
    if (listing)
      *listing << "\n => The Number of Reflections read for phase " << fio::write_I(phase, 5) << " and pattern# "
               << fio::write_I(pattern, 3) << " is: " << fio::write_I(n, 3) << '\n';
    Sort_Pattern_Reflections(m, pattern, phase);
  } catch (const std::exception& e) {
    fail(m, std::string(" Reading the reflection file: ") + e.what());
  }
}

// The key is the stored position P, in ascending order. The sort is stable, so rows at equal
// positions keep the order in which they were added.
void Sort_Pattern_Reflections(Control_File_Model& m, int pattern, int phase) {
  if (pattern < 1 || static_cast<int>(m.Reflections.size()) < pattern) return;
  auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  int o = 0, n = 0;
  if (phase == All_Phases) {
    // Sorting all phases together mixes their rows. The blocks described by First_Row and NREF
    // then no longer hold a single phase each, so this must come after the last phase is filled.
    n = std::accumulate(tab.NREF.begin(), tab.NREF.end(), 0);
  } else {
    o = tab.First_Row(phase);
    n = tab.Nref(phase);
  }
  // Holds the range to the rows that exist, in case the counts in NREF exceed the table.
  n = std::min<int>(n, static_cast<int>(tab.Rows.size()) - o);
  if (n <= 1) return;
  const auto first = tab.Rows.begin() + o;
  std::stable_sort(first, first + n,
                   [](const Reflection_Row& a, const Reflection_Row& b) { return a.REFS[1] < b.REFS[1]; });
}

}  // namespace Reflection_Lists
