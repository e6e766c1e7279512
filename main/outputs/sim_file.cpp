/*
 * Turns a calculated profile into noisy integer counts, writes them as a data file, and separately
 * rebuilds a profile on the raw-count scale of an existing data file. For a simulation,
 * Write_Sim_File seeds the generator, Poisson_Counts draws the counts and Sim_File_Text lays them
 * out, choosing the layout by whether the points are equally spaced. The pattern's Y serves as the
 * means at first and receives the counts only after the file is closed. Raw_Count_Rescaling leaves
 * the model unchanged and returns its result through `out`.
 */
#include "main/outputs/sim_file.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <sstream>

#include "lib/maths/random/random_deviates.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/data/observed_data.h"

namespace Final_Outputs {

namespace fio = fortran_io;

// The result has n elements, or fewer when y is shorter, and none for a negative n. A mean that is
// zero or negative draws nothing and keeps the preset count of 0.
std::vector<int> Poisson_Counts(const std::vector<float>& y, int n) {
  std::vector<int> c(static_cast<std::size_t>(std::max(0, std::min<int>(n, static_cast<int>(y.size())))), 0);
  for (std::size_t i = 0; i < c.size(); ++i)
    if (y[i] > 0.0f) TELK_Random_Deviates::random_Poisson(y[i], c[i]);
  return c;
}

// Each gap may differ from Step by a thousandth of it, so a step of 0.05 allows 0.00005. Fewer
// than two points count as equally spaced.
bool Equally_Spaced(const Run_Model::Pattern_Record& p, int n) {
  n = std::min<int>(n, static_cast<int>(p.TXV.size()));
  for (int i = 1; i < n; ++i)
    if (std::abs(p.TXV[static_cast<std::size_t>(i)] - p.TXV[static_cast<std::size_t>(i - 1)] - p.Step) >
        1e-3f * std::abs(p.Step))
      return false;
  return true;
}

// The number of points is the size of `counts`, which must not exceed that of TXV.
std::string Sim_File_Text(const Run_Model::Control_File_Model& m, int n, const std::vector<int>& counts) {
  const auto& p = m.Pattern(n);
  const int npt = static_cast<int>(counts.size());
  std::ostringstream o;
  std::string title = text::rtrim(m.Title);
  // A leading COMM is cut from the title in both layouts.
  if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
  if (!Equally_Spaced(p, npt)) {
    // x, count and sigma per point, the free layout (Ins 10) of data files.
    o << "XYDATA\n" << title << "\n! Simulated pattern: calculated profile with Poisson noise\n! x count sigma\n!\n!\n";
    for (int i = 1; i <= npt; ++i) {
      const int c = counts[static_cast<std::size_t>(i - 1)];
      // Sigma is the square root of the count, but a count of 0 gets 1 instead of a zero
      // deviation; a count of 100 gets 10.
      o << fio::write_F(p.TXV[static_cast<std::size_t>(i - 1)], 16, 6) << fio::write_I(c, 10)
        << fio::write_F(std::sqrt(static_cast<double>(std::max(c, 1))), 12, 4) << '\n';
    }
    return o.str();
  }
  // Without any counts the range line falls back on the pattern's limits, since TXV may then be
  // empty.
  const float x0 = npt > 0 ? p.TXV[0] : p.Thmin, x1 = npt > 0 ? p.TXV[static_cast<std::size_t>(npt - 1)] : p.Thmax;
  o << fio::write_F(x0, 16, 6) << fio::write_F(p.Step, 16, 6) << fio::write_F(x1, 16, 6) << "  " << title << '\n';
  std::string l;
  for (int i = 1; i <= npt; ++i) {
    l += fio::write_I(counts[static_cast<std::size_t>(i - 1)], 10);
    // A row is flushed after eight counts or at the last point, so a short final row is written
    // too.
    if (i % 8 == 0 || i == npt) o << l << '\n', l.clear();
  }
  return o.str();
}

bool Write_Sim_File(Run_Model::Control_File_Model& m, int n, const std::string& name, std::string& why) {
  auto& p = m.Pattern(n);
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  // The masks keep 31 bits of the clock value, so the seeds are non-negative ints, and the low bit
  // set in the third keeps it from being 0. Each run therefore normally draws different noise.
  const std::array<int, 4> seeds{static_cast<int>(now & 0x7fffffff), static_cast<int>((now >> 31) & 0x7fffffff),
                                 static_cast<int>((now >> 13) & 0x7fffffff) | 1, 12345};
  TELK_Random_Deviates::set_random_seeds(seeds);
  const int npt = std::min<int>(p.NPTS, static_cast<int>(std::min(p.Y.size(), p.TXV.size())));
  const std::vector<int> counts = Poisson_Counts(p.Y, npt);
  const std::string body = Sim_File_Text(m, n, counts);
  const int unit = 14;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) return false;
  *fio::unit_stream(unit) << body;
  // Y is overwritten only past this point: if opening or closing fails, the calculated profile is
  // still there.
  if (!fio::close_unit(unit, &why)) return false;
  // The counts become the pattern's observed profile for the files after it.
  for (std::size_t i = 0; i < counts.size(); ++i) p.Y[i] = static_cast<float>(counts[i]);
  return true;
}

// Once the range line has been accepted, a later failure can leave `out` partly filled, so its
// contents count only when the result is true.
bool Raw_Count_Rescaling(const Run_Model::Control_File_Model& m, int n, Raw_Count_Profile& out, std::string& why) {
  const auto& p = m.Pattern(n);
  const std::string path = Observed_Data::Data_File_Name(m, n);
  const int unit = 4;
  if (!fio::open_unit(unit, path, fio::UnitMode::Read, &why)) return false;
  std::string line;
  int line_no = 0;
  // Closes the unit before returning, so that an early exit does not leave it open, and puts the
  // current line number in the message.
  const auto fail = [&](const std::string& what) {
    fio::close_unit(unit);
    why = "data file " + path + ", line " + std::to_string(line_no) + ": " + what;
    return false;
  };
  // Four lines are passed over; the fifth stays in `line` and is parsed as the range.
  for (int k = 0; k < 5; ++k) {
    if (fio::read_line(unit, line) != 0) return fail("the file ends before the range line");
    ++line_no;
  }
  float r[3] = {};
  if (fio::read_list_reals(line, std::span<float>(r, 3)).status != 0 || r[1] == 0.0f)
    return fail("the range (first, step, last) cannot be read");
  // Adding 1.5 rounds to the nearest step and counts both ends: 10 to 20 by 0.1 gives 100 + 1.5,
  // hence 101 points.
  const int M = static_cast<int>((r[2] - r[0]) / r[1] + 1.5f);
  const int npt = std::min<int>(p.NPTS, static_cast<int>(std::min({p.Y.size(), p.YC.size(), p.VAR.size()})));
  if (M != npt)
    return fail("the range gives " + std::to_string(M) + " points, the pattern has " + std::to_string(npt));
  out.Y.assign(static_cast<std::size_t>(M), 0.0f);
  out.VAR.assign(static_cast<std::size_t>(M), 0.0f);
  int i = 0;
  while (i < M) {
    if (fio::read_line(unit, line) != 0)
      return fail("the file ends after " + std::to_string(i) + " of " + std::to_string(M) + " points");
    ++line_no;
    // Five pairs a line: counting time in F6.0, counts in F10.0.
    for (int k = 0; k < 5 && i < M; ++k, ++i) {
      // Each pair takes 16 characters: for k = 2 the time starts at character 32 and the counts at
      // 38, counting from 0. The length tests matter because substr throws when its start lies
      // past the end of the line.
      const std::size_t at = static_cast<std::size_t>(16 * k);
      const std::string a = at < line.size() ? line.substr(at, 6) : std::string();
      const std::string b = at + 6 < line.size() ? line.substr(at + 6, 10) : std::string();
      if (!fio::read_F(a, 0, out.VAR[static_cast<std::size_t>(i)]) || !fio::read_F(b, 0, out.Y[static_cast<std::size_t>(i)]))
        return fail("point " + std::to_string(i + 1) + " cannot be read");
    }
  }
  fio::close_unit(unit);
  double sum = 0.0;
  for (float v : out.VAR) sum += v;
  // Dividing by the mean keeps the profile near its own scale: times of 10 and 30 have mean 20, so
  // their points are multiplied by 0.5 and 1.5.
  const double g = sum / M;
  if (!(g != 0.0)) {
    why = "data file " + path + ": the mean counting time is 0";
    return false;
  }
  out.YC.resize(static_cast<std::size_t>(M));
  for (std::size_t k = 0; k < out.YC.size(); ++k)
    out.YC[k] = static_cast<float>(p.YC[k] * out.VAR[k] / g);
  return true;
}

}  // namespace Final_Outputs
