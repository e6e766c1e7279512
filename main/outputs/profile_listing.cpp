/*
 * Lays out a pattern's points as printed text, four side-by-side groups of 60 rows to a page of
 * 240, and returns the lines without writing them. Points run down a column before moving to the
 * next one.
 */
#include "main/outputs/profile_listing.h"

#include <algorithm>

#include "lib/maths/strings/fortran_io.h"

namespace Final_Outputs {

std::vector<std::string> Profile_Listing_Lines(const Run_Model::Control_File_Model& m, int n) {
  namespace fio = fortran_io;
  const auto& p = m.Pattern(n);
  const int npt = std::min<int>(p.NPTS, static_cast<int>(std::min({p.TXV.size(), p.Y.size(), p.YC.size(), p.VAR.size()})));
  const bool angle = p.Uni != 1 && p.Uni != 2;
  const std::string unit = p.Uni == 1 ? "T.O.F." : p.Uni == 2 ? "Energy" : "2THETA";
  std::string heading = "1 ";
  for (int g = 0; g < 4; ++g) heading += unit + "   YOBS    YCALC VARIANCE ";
  // Each group is 32 characters wide, the same as one heading group. Angles get three decimals,
  // other axes none.
  const auto group = [&](int i) {
    const auto k = static_cast<std::size_t>(i - 1);
    return " " + fio::write_F(p.TXV[k], 7, angle ? 3 : 0) + fio::write_F(p.Y[k], 8, 0) + fio::write_F(p.YC[k], 8, 0) +
           fio::write_F(p.VAR[k], 8, 0);
  };
  std::vector<std::string> out;
  // With 310 points there is one full page and r = 70, so c = 1 full column and q = 10 points
  // over.
  const int pages = npt / 240, r = npt - 240 * pages, c = r / 60, q = r % 60;
  if (pages > 0) {
    out.push_back(heading);
    for (int pg = 0; pg < pages; ++pg) {
      if (pg > 0) out.emplace_back();
      for (int row = 1; row <= 60; ++row) {
        std::string l;
        for (int g = 0; g < 4; ++g) l += group(240 * pg + row + 60 * g);
        out.push_back(l);
      }
    }
  }
  // An exact multiple of 240 ends here, and an empty pattern returns no lines at all.
  if (r == 0) return out;
  out.emplace_back();
  out.push_back(heading);
  for (int row = 1; row <= 60; ++row) {
    std::string l;
    // The first q rows have one group more. All 60 rows are kept, so a short last page ends in
    // empty lines.
    const int groups = row <= q ? c + 1 : c;
    for (int g = 1; g <= groups; ++g) l += group(240 * pages + row + 60 * (g - 1));
    out.push_back(l);
  }
  return out;
}

}  // namespace Final_Outputs
