/*
 * Reads a profile-intensity text file line by line into a local result and hands it to the caller
 * only when the reading ends without error. A failure records a message in the module-wide error
 * state and returns early, so the caller's P keeps its old contents. Reaching the reflection limit
 * is not an error: the points before it are kept and a separate message tells where the cut fell.
 * That state is cleared at the start of each read, so it has to be looked at before the next one.
 */
#include "lib/io/pattern_files/spr_file.h"

#include <algorithm>
#include <fstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Spr_File {

bool Err_Spr = false;
std::string Err_Spr_Mess;
std::string Spr_Cut_Mess;

namespace {

void fail(const std::string& m) {
  Err_Spr = true;
  Err_Spr_Mess = m.substr(0, 256);
}

std::string at_line(const std::string& name, int line, const std::string& what) {
  return " Error reading the profile intensity file: " + name + ", line " + std::to_string(line) + ": " + what;
}

}  // namespace

void Read_Spr_File(const std::string& filename, int& Selected_Reflections, Profile_Intensity_Type& P,
                   int Available_Reflections) {
  Err_Spr = false;
  Err_Spr_Mess.clear();
  Spr_Cut_Mess.clear();
  std::string name = text::strip(filename);
  if (name.find('.') == std::string::npos) name += ".spr";
  std::ifstream in(name);
  if (!in) {
    fail(" Error reading the profile intensity file: " + name);
    return;
  }
  Profile_Intensity_Type R;
  std::string line;
  int nline = 0;
  const auto next = [&]() {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++nline;
    return true;
  };
  int npoi = 0;
  // The first line is read and passed over; the counts come from the second.
  if (!next() || !next() ||
      fortran_io::read_list(line, {&npoi, &R.Declared_Reflections}).status != 0 || npoi < 0) {
    fail(at_line(name, nline, "expected the point and reflection counts"));
    return;
  }
  if (!next() || !next()) {
    fail(at_line(name, nline, "the file ends in its header"));
    return;
  }
  if (Selected_Reflections == 0) Selected_Reflections = R.Declared_Reflections;
  int limit = Selected_Reflections;
  if (Available_Reflections > 0 && Available_Reflections < limit) limit = Available_Reflections;
  double var_sum = 0.0;
  R.Points.reserve(static_cast<std::size_t>(npoi));
  for (int i = 1; i <= npoi; ++i) {
    int n = 0, ip = 0, r1 = 0, r2 = 0;
    Profile_Point_Type p;
    // The missing line was never counted, hence nline + 1 in the message.
    if (!next()) {
      fail(at_line(name, nline + 1, "point " + std::to_string(i) + " of " + std::to_string(npoi) + " is missing"));
      return;
    }
    const auto rd = fortran_io::read_list(line, {&n, &ip, &r1, &r2, &p.yobs, &p.var, &p.ycalc, &p.bckg, &p.x});
    if (rd.status != 0) {
      fail(at_line(name, nline, "expected N, i, NRef1, NRef2, yobs, sigma2, ycal, backg and x"));
      return;
    }
    p.first = r1;
    p.last = r2;
    // A last number below the first means no reflections: 5 to 7 gives 3, 1 to 0 gives 0. Such a
    // point skips both checks below and has no contribution lines.
    p.nref = std::max(0, r2 - r1 + 1);
    if (p.nref > 0 && r2 > limit) {
      Spr_Cut_Mess = " => Profile points cut at point " + std::to_string(i) + ": its reflection " +
                     std::to_string(r2) + " lies beyond the " + std::to_string(limit) +
                     (limit < Selected_Reflections ? " reflections of the reflection list"
                                                   : " selected reflections");
      break;
    }
    if (p.nref > 0 && r1 < 1) {
      fail(at_line(name, nline, "reflection numbers start at 1"));
      return;
    }
    p.contrib.assign(static_cast<std::size_t>(p.nref), 0.0f);
    // Eight coefficients to a line, so 10 reflections take two lines, of 8 and 2.
    for (int k = 0; k < p.nref; k += 8) {
      if (!next()) {
        fail(at_line(name, nline + 1, "contributions of point " + std::to_string(i) + " are missing"));
        return;
      }
      for (int m = 0; m < 8 && k + m < p.nref; ++m) {
        // Fields are cut by column: m = 0 starts at offset 24, m = 1 at 36. A line too short for a
        // field yields an empty string, which is refused below.
        const std::size_t c = 24 + 12 * static_cast<std::size_t>(m);
        const std::string field = c < line.size() ? line.substr(c, 12) : std::string();
        float v = 0.0f;
        if (text::strip(field).empty() || !fortran_io::read_F(field, 4, v)) {
          fail(at_line(name, nline, "contribution " + std::to_string(k + m + 1) + " of point " +
                                        std::to_string(i) + " is not a number"));
          return;
        }
        p.contrib[static_cast<std::size_t>(k + m)] = v;
      }
    }
    R.Yobs_Sum += p.yobs;
    var_sum += p.var;
    R.Points.push_back(std::move(p));
  }
  R.Npoints = static_cast<int>(R.Points.size());
  R.Mean_Variance = R.Npoints > 0 ? static_cast<float>(var_sum / R.Npoints) : 0.0f;
  P = std::move(R);
}

}  // namespace TELK_Spr_File
