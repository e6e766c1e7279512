// One phase of a .tkr file and its job information.
#include <cmath>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/identify_group.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace TELK_Structure_Files {

namespace su = TELK_String_Utilities;
namespace at = TELK_Atoms;
namespace cs = TELK_Crystallographic_Symmetry;
namespace cm = TELK_Crystal_Metrics;
using namespace detail;

namespace {

constexpr float kPi = 3.14159265358979f;

// Sine of an angle in degrees, worked out in double and rounded once at the end.
float sind(float deg) { return static_cast<float>(std::sin(static_cast<double>(deg) * 3.14159265358979323846 / 180.0)); }

// d-spacing of a time of flight: t = dtt1 d + dtt2 d^2.
float tof_to_d(float t, float dtt1, float dtt2) {
  // Without a quadratic term the formula below would divide by nearly 0, so the linear law is
  // used: t = 2000 with dtt1 = 1000 gives d = 2.
  if (std::abs(dtt2) < 1.0e-8f) return dtt1 != 0.0f ? t / dtt1 : 0.0f;
  // Root of dtt2 d^2 + dtt1 d - t = 0. With dtt1 = dtt2 = 1 and t = 2 the discriminant is 9 and d
  // = (-1 + 3) / 2 = 1. A negative discriminant has no real root, and the linear term alone is
  // used.
  const double disc = static_cast<double>(dtt1) * dtt1 + 4.0 * static_cast<double>(dtt2) * t;
  if (disc < 0.0) return t / dtt1;
  return static_cast<float>((-dtt1 + std::sqrt(disc)) / (2.0 * dtt2));
}

// 1/x, with 0 giving infinity: a range of sin(theta)/lambda that starts at 0 has no upper limit in
// d.
float inv(float x) { return x != 0.0f ? 1.0f / x : std::numeric_limits<float>::infinity(); }

}  // namespace

namespace detail {
// Line ranges of the "phase_" blocks: entry p (1-based) is the first line of
// phase p; entries beyond the phases found hold nlines (entry 1 is 1).
std::array<int, 2> tkr_phase_range(Lines lines, int nlines, int phase) {
  std::vector<int> table;
  const int n = last_of(lines, nlines);
  for (int i = 1; i <= n; ++i)
    if (starts_with(lower(text::strip(line_at(lines, i), detail::blanks)), "phase_")) table.push_back(i);
  // With phase_ lines at 5 and 20 of 30, phase 1 gives {5, 20}, phase 2 {20, 30} and phase 3 {30,
  // 30}. The end is the first line of the next phase itself, not the one before it. Without such
  // lines phase 1 covers the whole file.
  auto entry = [&](int p) {
    if (p >= 1 && p <= static_cast<int>(table.size())) return table[static_cast<std::size_t>(p - 1)];
    return p == 1 ? 1 : nlines;
  };
  return {entry(phase), entry(phase + 1)};
}
}  // namespace detail

// Works in two passes: the first notes the line numbers of each keyword, which fixes the counts
// and vector sizes; the second reads the values from those lines.
void Read_TKR_Job_Info(Lines lines, int n_ini, int n_end, Job_Info_Type& job) {
  job = Job_Info_Type{};
  su::Init_FindFMT(n_ini);
  const int last = last_of(lines, n_end);
  std::vector<int> phase_l;
  std::vector<int> cmd_l;
  std::vector<int> patt_l;
  for (int i = std::max(n_ini, 1); i <= last; ++i) {
    const std::string l = upper(adjustl(line_at(lines, i))).substr(0, 120);
    // The title comes from the upper-cased copy and is stored that way. Phase names and commands
    // are read again from the original lines and keep their case.
    if (starts_with(l, "TITLE")) job.Title = text::rtrim(from_col(l, 7), detail::blanks);
    else if (starts_with(l, "PHASE_")) phase_l.push_back(i);
    else if (starts_with(l, "CMDL")) cmd_l.push_back(i);
    else if (starts_with(l, "PATT_")) patt_l.push_back(i);
  }
  // At least one phase and one pattern, so that entry 0 exists for the defaults below; commands
  // may be none.
  job.Phase_Count = std::max<int>(1, static_cast<int>(phase_l.size()));
  job.Pattern_Count = std::max<int>(1, static_cast<int>(patt_l.size()));
  job.Command_Count = static_cast<int>(cmd_l.size());
  const auto np = static_cast<std::size_t>(job.Pattern_Count);
  job.Pattern_Kind.assign(np, "");
  job.Phase_Names.assign(static_cast<std::size_t>(job.Phase_Count), "");
  job.Command_Lines.assign(cmd_l.size(), "");
  for (auto* r : {&job.Stl_Range, &job.Q_Range, &job.D_Range, &job.Two_Theta_Range, &job.Energy_Range,
                  &job.Tof_Range, &job.Wavelengths})
    r->assign(np, Range_Type{});
  job.Wavelength_Ratio.assign(np, 0.0f);
  job.Dtt1.assign(np, 0.0f);
  job.Dtt2.assign(np, 0.0f);

  // Default pattern for a file that describes none. With 60 degrees as the half angle, sin/lambda
  // ends at 0.866 / 1.5405 = 0.562, Q at 7.06, and d runs from 0.889 to infinity.
  if (patt_l.empty()) {
    job.Pattern_Kind[0] = "XRAY_2THE";
    job.Wavelengths[0] = {1.5405f, 1.5405f};
    job.Two_Theta_Range[0] = {0.0f, 120.0f};
    job.Stl_Range[0] = {0.0f, sind(60.0f) / 1.5405f};
    job.Q_Range[0] = {0.0f, 4.0f * kPi * job.Stl_Range[0].maxv};
    job.D_Range[0] = {0.5f / job.Stl_Range[0].maxv, inv(0.0f)};
  }
  for (std::size_t k = 0; k < patt_l.size(); ++k) {
    // "PATT_1 " takes seven columns, so the kind starts at column 8, followed by up to five
    // numbers.
    std::string rest = from_col(upper(text::strip(line_at(lines, patt_l[k]), detail::blanks)), 8);
    std::string fmt;
    su::FindFMT(0, rest, "9fffff", fmt);
    // A line that does not fit ends the loop; this pattern and those after it keep their empty
    // entries.
    if (su::FindFMT_Status != 0) break;
    std::string kind;
    // Takes the kind off the front, so that GETNUM sees numbers only.
    su::Cutst(rest, nullptr, &kind, nullptr);
    kind = kind.substr(0, 9);
    std::array<float, 5> p{};
    std::array<int, 5> ip{};
    int nv = 0;
    su::GETNUM(rest, p, ip, nv);
    job.Pattern_Kind[k] = kind;
    const std::string k9 = upper(kind).substr(0, 9);
    if (k9 == "XRAY_2THE" || k9 == "NEUT_2THE" || k9 == "XRAY_SXTA" || k9 == "NEUT_SXTA") {
      // A wavelength of 0 means the default. The second wavelength and its ratio count only when
      // the second is positive; otherwise both wavelengths are equal and the ratio is 0.
      const float l1 = p[0] <= 1.0e-6f ? 1.5405f : p[0];
      float l2 = l1;
      float ratio = 0.0f;
      if (p[1] > 1.0e-6f) {
        l2 = p[1];
        ratio = p[2];
      }
      const float t1 = p[3];
      // An upper limit that is not above the lower one is replaced by 120.
      const float t2 = p[3] >= p[4] ? 120.0f : p[4];
      job.Wavelengths[k] = {l1, l2};
      job.Wavelength_Ratio[k] = ratio;
      job.Two_Theta_Range[k] = {t1, t2};
      // The lower end uses the first wavelength and the upper end the second; the angles are
      // halved because the limits are in 2 theta.
      job.Stl_Range[k] = {sind(t1 / 2.0f) / l1, sind(t2 / 2.0f) / l2};
      job.Q_Range[k] = {4.0f * kPi * job.Stl_Range[k].minv, 4.0f * kPi * job.Stl_Range[k].maxv};
      // d = 1 / (2 s), so the ends swap: the largest s gives the smallest d.
      job.D_Range[k] = {0.5f * inv(job.Stl_Range[k].maxv), 0.5f * inv(job.Stl_Range[k].minv)};
    } else if (k9.substr(0, 8) == "NEUT_TOF") {
      const float d1 = p[0] <= 1.0e-6f ? 1000.0f : p[0];
      const float d2 = p[1];
      const float tmin = p[2];
      // A missing or reversed upper limit becomes twice the size of the lower one.
      const float tmax = p[2] >= p[3] ? 2.0f * std::abs(p[2]) : p[3];
      job.Dtt1[k] = d1;
      job.Dtt2[k] = d2;
      job.Tof_Range[k] = {tmin, tmax};
      const float dmin = tof_to_d(tmin, d1, d2);
      const float dmax = tof_to_d(tmax, d1, d2);
      job.D_Range[k] = {dmin, dmax};
      job.Stl_Range[k] = {0.5f * inv(dmax), 0.5f * inv(dmin)};
      job.Q_Range[k] = {4.0f * kPi * job.Stl_Range[k].minv, 4.0f * kPi * job.Stl_Range[k].maxv};
    } else if (k9 == "XRAY_ENER") {
      const float c = p[0] <= 1.0e-6f ? 12.4f : p[0];
      job.Dtt1[k] = c;
      job.Dtt2[k] = 0.0f;
      // The energies are stored as written; the replacements for values near 0 serve only the
      // derived ranges below.
      job.Energy_Range[k] = {p[2], p[3]};
      const float e1 = p[2] <= 1.0e-5f ? 0.01f : p[2];
      const float e2 = p[3] <= 1.0e-5f ? 2.0f : p[3];
      // d = c / e, so low energy gives large d. With the fallbacks c = 12.4, e1 = 0.01 and e2 = 2,
      // d1 is 1240 and d2 is 6.2, and D_Range runs from 6.2 to 1240.
      const float d1 = c / e1;
      const float d2 = c / e2;
      job.Stl_Range[k] = {0.5f / d1, 0.5f / d2};
      job.D_Range[k] = {d2, d1};
      job.Q_Range[k] = {4.0f * kPi * job.Stl_Range[k].minv, 4.0f * kPi * job.Stl_Range[k].maxv};
    }
  }
  // After a bad pattern line the names and commands stay blank, although their counts and vectors
  // are already set.
  if (su::FindFMT_Status != 0 && !patt_l.empty()) return;
  // A file without phase lines is one phase, named after the title.
  if (phase_l.empty()) {
    job.Phase_Names[0] = job.Title;
  } else {
    for (std::size_t k = 0; k < phase_l.size(); ++k)
      job.Phase_Names[k] = text::rtrim(from_col(adjustl(line_at(lines, phase_l[k])), 8), detail::blanks);
  }
  for (std::size_t k = 0; k < cmd_l.size(); ++k)
    job.Command_Lines[k] = text::strip(from_col(adjustl(line_at(lines, cmd_l[k])), 8), detail::blanks);
}

// Reads in order of need: line range, job information, cell, group, atoms. Multiplicities depend
// on the group and the conversion to betas on the cell, so neither step can move up.
void Read_TKR_Structure(Lines lines, int nlines, cm::Cell_Type& cell, cs::Space_Group_Type& spg,
                        at::Atom_List_Type& atoms, const std::string& frame, int phase, Job_Info_Type* job_info) {
  if (job_info) *job_info = Job_Info_Type{};
  at::Deallocate_Atom_List(atoms);
  cs::detail::clear_space_group(spg);
  try {
    const auto range = tkr_phase_range(lines, nlines, phase);
    const int n_ini = range[0];
    const int n_end = range[1];
    // Comes before the cell, so the job information is filled even when the cell does not read.
    if (job_info) Read_TKR_Job_Info(lines, n_ini, n_end, *job_info);

    Read_TKR_Cell(lines, n_ini, n_end, cell, is_blank(frame) ? std::string("A") : frame);
    if (Err_XtalFile) return;

    std::string symbol;
    for (const char* key : {"spgr", "spaceg"}) {
      // A new start for each key, so "spaceg" is found even when it stands near the top of the
      // range.
      int i = n_ini;
      std::string t;
      su::Read_Key_Str(lines, i, last_of(lines, n_end), key, t);
      symbol = text::strip(t, detail::blanks).substr(0, 20);
      if (!symbol.empty()) break;
    }
    if (!symbol.empty()) {
      cs::Init_Err_Symm();
      cs::Set_SpaceGroup(symbol, spg);
    } else {
      // Provisional: this message stands only if no gen or symm lines turn up, and is cleared
      // below once a group has been asked for from them.
      set_error(" Problems reading the Space Group symbol/number");
      std::vector<std::string> gen;
      std::vector<std::string> sym;
      for (int i = n_ini; i <= last_of(lines, n_end); ++i) {
        const std::string l = lower(text::strip(line_at(lines, i), detail::blanks));
        if (starts_with(l, "gen")) gen.push_back(text::strip(from_col(l, 5), detail::blanks));
        else if (starts_with(l, "symm")) sym.push_back(text::strip(from_col(l, 6), detail::blanks));
      }
      cs::Init_Err_Symm();
      // Generators take precedence; symm lines are used only when there are no gen lines.
      if (!gen.empty()) {
        cs::Set_SpaceGroup("  ", spg, gen, static_cast<int>(gen.size()), "gen");
      } else if (!sym.empty()) {
        cs::Set_SpaceGroup("  ", spg, sym, static_cast<int>(sym.size()), "fix");
      } else {
        return;
      }
      if (!cs::Symm_Error_Flag) cs::detail::complete_group_identity(spg);
      Init_Err_XtalFile();
    }

    int count = 0;
    for (int i = n_ini; i <= last_of(lines, n_end); ++i)
      if (starts_with(lower(text::strip(line_at(lines, i), detail::blanks)), "atom")) ++count;
    // A phase without atoms is no error: cell and group are returned and the list stays empty.
    if (count == 0) return;
    at::Allocate_Atom_List(count, atoms);
    read_tkr_atom_lines(lines, n_ini, n_end, atoms);
    if (Err_XtalFile || atoms.Natoms == 0) return;

    // At least 1, since it is the divisor of the occupancies below.
    const int gm = spg.General_Multip < 1 ? 1 : spg.General_Multip;
    for (auto& a : atoms.Atoms) {
      // Has to come before the occupancy, which uses it.
      a.Mult = cs::Get_Multip_Pos(a.Coord, spg);
      // An occupancy left out or 0 becomes that of a fully occupied site, Mult / gm: 8 of 192
      // gives 0.0417.
      if (a.Occ < 1.0e-5f) a.Occ = static_cast<float>(a.Mult) / static_cast<float>(gm);
      if (a.Therm_Type == "aniso") {
        to_betas(a, cell);  // the s.u. take the same factors as the values
      }
    }
  } catch (const std::exception& ex) {
    // An exception leaves no half-filled atom list behind.
    at::Deallocate_Atom_List(atoms);
    set_error(std::string("Error reading the structure: ") + ex.what());
  }
}

}  // namespace TELK_Structure_Files
