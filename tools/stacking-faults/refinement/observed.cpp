// The observed data of a refinement: the pattern or the streaks, the
// interpolated background and the background patterns with their reflections.
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/stacking-faults/refinement/refinement.h"

namespace Strafex_Control {

namespace {

namespace pf = TELK_Pattern_Files;

// Fails on a reader error and also on a pattern without points, so callers may index the first and
// last point. An empty format is passed on as no format at all.
bool read_pattern(const std::string& name, const std::string& format, Diffraction_Pattern& p, std::ostream& out) {
  pf::Read_Pattern(name, p, format.empty() ? std::nullopt : std::optional<std::string>(format));
  if (pf::ERR_Patt || p.npts < 1) {
    out << " => ERROR reading the pattern " << name << ": "
        << (pf::ERR_Patt ? text::strip(pf::ERR_Patt_Mess) : std::string("no points")) << '\n';
    return false;
  }
  return true;
}

// Joins the lines after the header into one text before reading, because the values may be spread
// over lines in different ways. The space added to each line keeps "1.5" and "2.5" from running
// into "1.52.5". Fewer than n values is an error.
bool read_background_pattern(const std::string& name, int n, std::vector<float>& v, std::ostream& out) {
  std::ifstream f(name);
  if (!f) {
    out << " => ERROR: the background pattern " << name << " cannot be opened\n";
    return false;
  }
  std::string line, values;
  std::getline(f, line);  // three values of the header, not used
  // The values in free format, any number to a line.
  while (std::getline(f, line)) values += line + ' ';
  v.assign(static_cast<std::size_t>(n), 0.0f);
  const auto r = fortran_io::read_list_reals(values, v);
  if (r.status != 0 || r.count < n) {
    out << " => ERROR: the background pattern " << name << " holds " << r.count << " values, " << n
        << " expected (one per observed point)\n";
    return false;
  }
  return true;
}

bool read_reflections(const std::string& name, std::vector<std::array<int, 3>>& hkl, std::vector<float>& pos,
                      std::ostream& out) {
  std::ifstream f(name);
  if (!f) {
    out << " => ERROR: the reflection file " << name << " cannot be opened\n";
    return false;
  }
  std::string line;
  for (int k = 0; k < 3 && std::getline(f, line); ++k) {
  }
  // Starts at the three header lines so that messages give the true line of the file: the first
  // line after them is 4. Blank lines are counted too.
  int number = 3;
  while (std::getline(f, line)) {
    ++number;
    if (text::strip(line).empty()) continue;
    std::array<int, 3> h{};
    int mult = 0;
    float d = 0, p = 0;
    if (fortran_io::read_list(line, {&h[0], &h[1], &h[2], &mult, &d, &p}).status != 0) {
      out << " => ERROR reading the reflection file " << name << ", line " << number
          << ": h k l, an integer and two reals expected\n";
      return false;
    }
    // hkl and pos grow together, so an index refers to the same reflection in both. The integer
    // and the first real are read just to reach the position.
    hkl.push_back(h), pos.push_back(p);
  }
  return true;
}

}  // namespace

// Loads the pattern first, since the background reader is handed it and the background patterns
// are checked against its number of points. It also fills ranges in the model from the data, so it
// changes m as well as d.
bool Load_Observed_Data(Stacking_Model_Type& m, Observed_Data& d, std::ostream& out) {
  d = Observed_Data{};
  out << " => Reading Pattern file=" << m.Data_File << '\n';
  const double d2r = 3.14159265358979323846 / 180.0;
  if (!m.Exp_Streak) {
    if (!read_pattern(m.Data_File, m.File_Format, d.pattern, out)) return false;
    auto& p = d.pattern;
    // The range is taken from the data when the model gives none; a given range is kept.
    if (m.th2_min <= 1e-7 && m.th2_max <= 1e-7 && m.d_theta <= 1e-7) {
      // The mean step over the whole range: 4001 points from 10 to 90 give 80 / 4000 = 0.02. A
      // single point has no interval, so the pattern's own step is used.
      const double step = p.npts > 1 ? (static_cast<double>(p.x[p.npts - 1]) - p.x[0]) / (p.npts - 1) : p.step;
      m.Th2_Min_Deg = p.x[0], m.Th2_Max_Deg = p.x[p.npts - 1], m.Step_Deg = static_cast<float>(step);
      m.th2_min = p.x[0] * d2r, m.th2_max = p.x[p.npts - 1] * d2r, m.d_theta = d2r * 0.5 * step;
      m.N_Points = p.npts;
    }
  } else {
    std::vector<Diffraction_Pattern> list(m.Streak_File.size());
    for (std::size_t s = 0; s < list.size(); ++s) {
      if (!read_pattern(m.Streak_File[s], m.File_Format, list[s], out)) return false;
      const auto& p = list[s];
      m.l0_streak[s] = p.x[0], m.l1_streak[s] = p.x[p.npts - 1];
      m.dl_streak[s] = p.npts > 1 ? (static_cast<double>(p.x[p.npts - 1]) - p.x[0]) / (p.npts - 1) : p.step;
      // Written as a negated test so that NaN is refused along with zero and negative steps.
      if (!(m.dl_streak[s] > 0)) {
        out << " => ERROR: the streak " << m.Streak_File[s] << " needs points of increasing l\n";
        return false;
      }
    }
    std::vector<double> steps;
    // Streak_Points is needed again after the fit, when Run_Refinement splits the joined pattern
    // into one profile file per streak.
    Join_Patterns(list, d.pattern, m.Streak_Points, steps);
    d.streak_first = m.Streak_Points;
    m.N_Points = d.pattern.npts;
  }
  if (m.Bgr_Inter) {
    out << " => Reading Background file=" << m.Background_File << '\n';
    TELK_Pattern_Files::Read_Background_File(m.Background_File, m.Background_Type, d.pattern);
    if (TELK_Pattern_Files::ERR_Patt) {
      out << " => ERROR reading the background file " << m.Background_File << ": "
          << text::strip(TELK_Pattern_Files::ERR_Patt_Mess) << '\n';
      return false;
    }
  }
  const int n = d.pattern.npts;
  d.bgr_patterns.resize(m.Bgr_Pattern_File.size());
  d.bgr_hkl.resize(m.Bgr_Pattern_File.size());
  d.bgr_position.resize(m.Bgr_Pattern_File.size());
  for (std::size_t j = 0; j < m.Bgr_Pattern_File.size(); ++j) {
    if (!read_background_pattern(m.Bgr_Pattern_File[j], n, d.bgr_patterns[j], out)) return false;
    // Without a reflection file the lists for this pattern stay empty, which is not an error.
    if (!m.Bgr_Hkl_File[j].empty() && !read_reflections(m.Bgr_Hkl_File[j], d.bgr_hkl[j], d.bgr_position[j], out))
      return false;
  }
  return true;
}

}  // namespace Strafex_Control
