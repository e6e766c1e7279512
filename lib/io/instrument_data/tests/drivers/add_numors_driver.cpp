// Adds the powder numors described on standard input and prints the pattern.
// Input: the instrument word; "norm VALUE" or "norm none"; the number of
// numors; then per numor "numor npix monitor time wave scan_start scan_step",
// "rows cols" and the counts frame by frame, "rows cols" and the per-frame
// values frame by frame.  Output: "npts N monitor M time T", then one line
// "x y sigma contributions" per point, or "error MESSAGE".
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "lib/io/instrument_data/instrument_data.h"

using namespace TELK_Instrument_Data;

namespace {

bool read_matrix(Matrix<float>& m) {
  int r = 0, c = 0;
  if (!(std::cin >> r >> c)) return false;
  m.assign(r, c, 0.0f);
  for (int j = 0; j < c; ++j)
    for (int i = 0; i < r; ++i)
      if (!(std::cin >> m(i, j))) return false;
  return true;
}

}  // namespace

int main() {
  std::string word, key, norm_text;
  int n = 0;
  if (!(std::cin >> word >> key >> norm_text >> n)) return 2;
  std::vector<Powder_Numor_Type> list(static_cast<std::size_t>(n));
  for (auto& num : list) {
    num.Instrm = word;
    if (!(std::cin >> num.Numor >> num.Num_Pixels >> num.Monitor >> num.Time >> num.Wave >> num.Scans[0] >>
          num.Scans[1]))
      return 2;
    if (!read_matrix(num.Counts) || !read_matrix(num.Per_Frame_Values)) return 2;
    num.Num_Frames = num.Counts.cols();
  }
  float norm = 0.0f;
  Add_Options opt;
  if (norm_text != "none") {
    norm = std::stof(norm_text);
    opt.Norm = &norm;
  }
  Diffraction_Pattern pat;
  Add_Numors(list, n, std::vector<bool>(static_cast<std::size_t>(n), true), pat, opt);
  if (Err_Instrument_Data) {
    std::printf("error %s\n", Err_Instrument_Data_Mess.c_str());
    return 0;
  }
  std::printf("npts %d monitor %.9g time %.9g\n", pat.npts, static_cast<double>(pat.monitor),
              static_cast<double>(pat.counting_time));
  for (int i = 0; i < pat.npts; ++i) {
    const auto k = static_cast<std::size_t>(i);
    std::printf("%.9g %.9g %.9g %d\n", static_cast<double>(pat.x[k]), static_cast<double>(pat.y[k]),
                static_cast<double>(pat.sigma[k]), pat.contributions[k]);
  }
  return 0;
}
