// The profile-intensity file (.spr) of a search on profile points.
#include <cmath>
#include <fstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/reader/reader_state.h"

namespace Pcr_Reader::detail {

namespace fio = fortran_io;

// Loads the points of a profile-intensity file into the model's Spr_Points: two lines ending with
// the counts, two heading lines, then for each point a line of nine numbers and the lines of its
// reflection contributions. The list is emptied first and Read is set at the very end, so a file
// that fails halfway leaves some points but does not set Read.
bool Read_Spr_File(Reader& r, int pattern) {
  Control_File_Model& m = r.m;
  auto& pat = m.Pattern(pattern);
  std::string name = text::strip(pat.Spr_Name.empty() ? pat.Dat_Name : pat.Spr_Name);
  if (name.find('.') == std::string::npos) name += ".spr";
  auto& spr = m.Spr_Points;
  spr = Run_Model::Profile_Points{};
  std::ifstream in(name);
  // Where input files are optional, a missing one is noted and counts as success, with the list
  // left empty.
  if (!in && m.Input_Files_Optional) {
    m.Missing_Input_Files.push_back(name);
    return true;
  }
  if (!in) {
    set_error(100, {" Error reading the profile intensity file: " + name + " (it cannot be opened)"});
    return false;
  }
  int line_no = 0;
  std::string line;
  const auto fail = [&](const std::string& what) {
    set_error(100, {" Error reading the profile intensity file: " + name + ", line" + I(line_no, 7) + ": " + what});
    return false;
  };
  const auto next = [&]() {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++line_no;
    return true;
  };
  int npoi = 0, neff = 0;
  if (!next() || !next()) return fail("the file ends before its counts line");
  if (fio::read_list(line, {&npoi, &neff}).status != 0 || npoi < 0 || neff < 0)
    return fail("two counts (Npoi, Neff) expected");
  // A Num_Ref already set is kept and later limits the points; otherwise the file's own count is
  // used.
  if (m.Num_Ref == 0) m.Num_Ref = neff;
  if (!next() || !next()) return fail("the file ends before its column headings");
  spr.Neff = neff;
  double var = 0.0;
  for (int k = 1; k <= npoi; ++k) {
    if (!next()) return fail("the file ends after" + I(k - 1, 7) + " of its" + I(npoi, 7) + " points");
    int N = 0, i = 0, n1 = 0, n2 = 0;
    Run_Model::Profile_Point p;
    if (fio::read_list(line, {&N, &i, &n1, &n2, &p.Yobs, &p.Sigma2, &p.Ycal, &p.Backg, &p.X}).status > 0 ||
        fio::read_list(line, {&N, &i, &n1, &n2, &p.Yobs, &p.Sigma2, &p.Ycal, &p.Backg, &p.X}).count < 9)
      return fail("a point line (N, i, NRef1, NRef2, yobs, sigma2, ycal, backg, x) expected");
    // n2 = n1 - 1 is a valid empty range: 5 to 4 gives no contributions, and no further line is
    // read for that point.
    if (n1 < 1 || n2 < n1 - 1) return fail("reflection range" + I(n1, 7) + " to" + I(n2, 7) + " not valid");
    var += p.Sigma2;  // also the variance of a point that ends the list
    if (m.Num_Ref > 0 && n2 > m.Num_Ref) break;  // the search uses the first Num_Ref reflections
    p.NRef1 = n1;
    const int count = n2 - n1 + 1;
    while (static_cast<int>(p.Contributions.size()) < count) {
      if (!next()) return fail("the file ends inside the contributions of point" + I(k, 7));
      // Fixed columns: 24 characters are skipped, then come up to eight fields of 12. Ten
      // contributions take two lines, eight and two.
      const std::string body = line.size() > 24 ? line.substr(24) : std::string();
      for (int j = 0; j < 8 && static_cast<int>(p.Contributions.size()) < count; ++j) {
        const std::string field = body.size() > static_cast<std::size_t>(12 * j) ? body.substr(static_cast<std::size_t>(12 * j), 12) : "";
        float v = 0.0f;
        // A blank field inside the expected count is an error and does not stand for zero.
        if (text::strip(field).empty() || fio::read_list(field, {&v}).status != 0)
          return fail("contribution" + I(static_cast<int>(p.Contributions.size()) + 1, 4) + " of point" + I(k, 7) +
                      " is not a number");
        p.Contributions.push_back(v);
      }
    }
    spr.Sum_Obs += p.Yobs;
    spr.Points.push_back(std::move(p));
  }
  // Over the file's count of points, also after an early end.
  spr.Mean_Variance = npoi == 0 ? 0.0 : var / static_cast<double>(npoi);
  spr.Read = true;
  return true;
}

}  // namespace Pcr_Reader::detail
