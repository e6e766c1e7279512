/*
 * Builds the numbered data-file names of a series and probes the disk for the zero-padding in use.
 * The search and the not-found text both start from the lower of First and Last and its digit
 * count.
 */
#include "main/model/series_names.h"

#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"

namespace Sequential_Runs {

namespace fio = fortran_io;

namespace detail {
std::string dotted(const std::string& ext) { return !ext.empty() && ext[0] != '.' ? "." + ext : ext; }
}  // namespace detail

using detail::dotted;

std::string Int_Format_Width(int n, int& width) {
  width = 9;
  long long limit = 10;
  // limit is 10 to the power w: 123 is not below 10 or 100 but is below 1000, giving width 3.
  for (int w = 1; w <= 8; ++w, limit *= 10)
    if (n >= 1 && n < limit) {
      width = w;
      break;
    }
  return "(a,i" + std::to_string(width) + ")";
}

std::string Int_Format(int n) {
  int width = 0;
  return Int_Format_Width(n, width);
}

std::string Numbered_Name(const std::string& text, int n, int pad) {
  if (pad > 0) return text + fio::write_I(n, pad, pad);
  return fio::format(Int_Format(n), {text, static_cast<long long>(n)});
}

int Find_Number_Width(const Series_Options& o, std::string* candidate) {
  const std::string ext = dotted(o.Dat_Ext);
  const int s = o.First < o.Last ? o.First : o.Last;
  int w = 0;
  Int_Format_Width(s, w);
  const std::string plain = Numbered_Name(o.Dat_Code, s);
  if (candidate) *candidate = plain + ext;
  if (o.Multi_Pattern || platform::file_exists(plain + ext)) return 0;
  // Widest first, so pad 3 wins over pad 2 when both files exist. Width w is skipped because it
  // gives the plain name again; w = 9 skips the loop.
  for (int pad = 8; pad > w; --pad)
    if (platform::file_exists(Numbered_Name(o.Dat_Code, s, pad) + ext)) return pad;
  return -1;
}

std::string Missing_Files_Text(const Series_Options& o) {
  const std::string ext = dotted(o.Dat_Ext);
  const int s = o.First < o.Last ? o.First : o.Last;
  int w = 0;
  Int_Format_Width(s, w);
  std::string t = Numbered_Name(o.Dat_Code, s) + ext + " not found";
  // Eight-digit numbers and width 9 have no padded names to list.
  if (w + 1 <= 8) {
    t += " (nor " + Numbered_Name(o.Dat_Code, s, w + 1) + ext;
    if (w + 1 < 8) t += " ... " + Numbered_Name(o.Dat_Code, s, 8) + ext;
    t += ")";
  }
  return t;
}

}  // namespace Sequential_Runs
