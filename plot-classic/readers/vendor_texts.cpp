// The DQL and old Philips text exports.
#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/readers/vendor_texts.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/os.h"
#include "plot-classic/readers/counter_formats.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace {

std::string left(const std::string& l) { return text::ltrim(l, " \t"); }

// An index from 0, like the line indices given to refuse_at_line; an empty file gives 0 instead of
// wrapping round.
std::size_t last_line(const std::vector<std::string>& lines) { return lines.empty() ? 0 : lines.size() - 1; }

// Points into pattern p, sigma from the counts.
void keep_points(Pattern& p, std::vector<float> x, std::vector<float> y) {
  // Sigma has to be worked out before y is moved into the pattern.
  std::vector<float> s(y.size());
  std::transform(y.begin(), y.end(), s.begin(), sigma_of);
  store(p, std::move(x), std::move(y), std::move(s));
  p.sigma = true;
}

// The next line holding a value, from k on, and its first value.
bool next_value(const std::vector<std::string>& lines, std::size_t& k, float& v) {
  while (k < lines.size() && trim(lines[k]).empty()) ++k;
  // On return k stays on the line of the value, so the caller advances it. At the end of the text
  // k equals lines.size(), which is how data_old_philips tells a file that stops early from a
  // value that does not read.
  if (k >= lines.size()) return false;
  const auto words = free_items(lines[k]);
  return !words.empty() && read_real(words[0], v);
}

}  // namespace

bool vendor_text_format(const Cardomex& c) {
  const std::string ext = l_case(platform::file_extension(trim(c.current_file)));
  return (c.current_format == 9 && ext == ".dql") || (c.current_format == 13 && ext.empty());
}

// Works in two passes over one index: the header up to "[Data]", then the points. The wavelength
// goes into the pattern as soon as it is met, so a later "Alpha1=" line replaces it and a refusal
// further down does not undo it.
void data_baxs_dql(Cardomex& c, const std::vector<std::string>& lines) {
  Pattern& p = c.pat[c.nb_patterns - 1];
  std::size_t k = 0;
  for (; k < lines.size(); ++k) {
    const std::string l = left(lines[k]);
    if (l.rfind("[Data]", 0) == 0) break;
    if (l.rfind("Alpha1=", 0) != 0) continue;
    float w = 0;
    const auto words = free_items(l.substr(7));
    if (words.empty() || !read_real(words[0], w)) return refuse_at_line(c, "Error reading the \"Alpha1=\" value", k);
    p.longueur_d_onde = w;
  }
  // no "[Data]" line, or no line after it: refused without a message
  if (k + 1 >= lines.size()) return void(c.data_read_ok = false);
  std::vector<float> x, y;
  int npts = 0;
  // Steps over "[Data]" and the column titles: with "[Data]" at index 10 the points start at index
  // 12. If the titles are the last line the loop does not run and the count of 0 is refused below.
  for (k += 2; k < lines.size(); ++k) {
    // the first 256 characters of a line after its leading blanks
    const std::string l = trim(left(lines[k]).substr(0, 256));
    if (l.empty()) continue;
    // In "10.00,250,15.8" the commas are at 5 and 9, so x is "10.00" and y the three characters
    // "250". With a single comma c1 equals c2 and the line is refused, which also keeps the length
    // c2 - c1 - 1 from wrapping.
    const auto c1 = l.find(','), c2 = l.rfind(',');
    float xv = 0, yv = 0;
    if (c1 == std::string::npos || c2 == c1 || !read_real(l.substr(0, c1), xv) ||
        !read_real(l.substr(c1 + 1, c2 - c1 - 1), yv))
      return refuse_at_line(c, "Error reading the \"x,y,...\" data line", k);
    // npts counts the points beyond the limit too, because the notice below needs the full number:
    // 6000 lines with max_points 5000 store 5000 points and report 6000.
    if (npts++ < c.max_points) x.push_back(xv), y.push_back(yv);
  }
  if (npts == 0) return refuse_at_line(c, "! No data line after \"[Data]\" !", last_line(lines));
  keep_points(p, std::move(x), std::move(y));
  c.data_read_ok = true;
  // The flag is set again after the notice so that a shortened pattern still counts as read,
  // whatever that call leaves in it.
  if (npts > c.max_points) increase_maxpoints(c, npts), c.data_read_ok = true;
}

// Reads record after record, with k moving through the lines and p naming the pattern to fill,
// counted from 1. A pattern is written only when its record is complete, and nb_patterns changes
// only after the whole file is accepted; a refusal part way leaves that count alone, though
// patterns may already have been overwritten.
void data_old_philips(Cardomex& c, const std::vector<std::string>& lines) {
  const int entry = c.nb_patterns;
  int p = entry, most = 0, records = 0, last_code = 1;
  // a file of several scans read before keeps the scans' names on until a reset
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  float v = 0;
  while (true) {
    while (k < lines.size() && trim(lines[k]).empty()) ++k;
    if (k >= lines.size()) break;
    // The record's head: N, the scan code, the monitor, start and end.
    float head[5];
    // The line of each head value is remembered because the number of points and the scan code are
    // judged only after all five are read.
    std::size_t at[5];
    const char* what[5] = {"the number of points", "the scan code", "the monitor", "the start angle",
                           "the end angle"};
    bool cut = false;  // the file ends inside the record
    for (int j = 0; j < 5 && !cut; ++j, ++k) {
      if (!next_value(lines, k, head[j])) {
        // Running out of lines is tolerated once a complete record has been read; in the first
        // record it is an error. The test of k has to come first, since next_value returns false
        // for both cases.
        if ((cut = k >= lines.size() && records > 0)) break;
        if (k < lines.size()) return void(c.data_read_ok = false);  // a value that does not read: no message
        return refuse_at_line(c, std::string("Error reading ") + what[j] + " of an old Philips scan",
                              std::min(k, last_line(lines)));
      }
      at[j] = k;
    }
    if (cut) break;  // the records completed before are the file
    const int n = whole_number(head[0]), code = whole_number(head[1]);
    if (n < 0) return refuse_at_line(c, "! Erroneous number of points of an old Philips scan !", at[0]);  // N + 1 points
    if (code != 1 && code != 2) return refuse_at_line(c, "! Erroneous scan code (1 or 2) !", at[1]);
    // Code 1 stays on the pattern, so this scan replaces the one before; code 2 moves on. Starting
    // at pattern 3, codes 2, 2, 1, 2 fill patterns 3, 4, 4 and 5.
    if (records > 0) p += code - 1;  // the first scan fills the pattern the read was given
    // Must come before c.pat[p - 1] is used.
    if (p > c.max_patterns)
      return refuse_at_line(c, "! Too many scans: please increase Max_Patterns in \"cardomex.set\" !", at[1]);
    const int npts = n + 1, kept = std::min(npts, c.max_points);
    const float start = 0.1f * head[3], end = 0.1f * head[4];
    // The divisor is N - 0.5, which is never 0 for a whole N. With N = 10 and head angles 100 and
    // 200, start is 10, end is 20 and step is 10 / 9.5 = 1.0526; the last point, i = 10, falls at
    // 20.526, half a step past the end. With N = 0 the step is negative but unused, as the only
    // point is at start.
    const float step = (end - start) / (static_cast<float>(npts) - 1.5f);
    std::vector<float> x, y;
    // All npts counts are read even when fewer are kept, otherwise k would not reach the head of
    // the next record.
    for (int i = 0; i < npts; ++i, ++k) {
      if (!next_value(lines, k, v)) {
        if ((cut = k >= lines.size() && records > 0)) break;
        if (k < lines.size()) return void(c.data_read_ok = false);
        return refuse_at_line(c, "Error reading count " + std::to_string(i + 1) + " of " + std::to_string(npts),
                              std::min(k, last_line(lines)));
      }
      if (i < kept) x.push_back(start + static_cast<float>(i) * step), y.push_back(v);
    }
    if (cut) {
      // Undoes the advance made for this record. cut is set only when records > 0, so that advance
      // did take place, and the pattern itself has not been touched yet.
      p -= code - 1;  // back to the last pattern filled
      break;
    }
    Pattern& q = c.pat[p - 1];
    // Clears what an earlier scan or file left in the pattern; the fields set below must therefore
    // follow this line.
    q = Pattern{};
    keep_points(q, std::move(x), std::move(y));
    q.counting_time = head[2];
    q.ZDVR_format = 13;  // the main program's number of the format
    q.longueur_d_onde = c.default_wavelength;
    q.file = {c.current_format, trim(c.current_file), "", {}};
    get_name_directory(q.file.file_name, q.file.short_name, c.working_directory);
    // The longest scan is kept so that a single notice after the loop covers the whole file.
    most = std::max(most, npts);
    last_code = code;
    ++records;
  }
  if (records == 0) return refuse_at_line(c, "! No old Philips scan in the file !", last_line(lines));
  c.nb_patterns = c.nb_selected_patterns = p;
  // scans on patterns of their own when the last scan code is not 1
  if (last_code != 1) c.philips_multi_scan = true;
  c.data_read_ok = true;
  if (most > c.max_points) increase_maxpoints(c, most), c.data_read_ok = true;
}

// A trial reading: apart from the CSV point count, the values are parsed and dropped. Other
// extensions return true at once, and so does a file that yields no lines.
bool panalytical_values_readable(Cardomex& c) {
  struct Key {
    const char* key;
    // Counted from 1. "LabdaAlpha1," has 12 characters, so its value starts at 13; a CSV key is
    // followed by one separator, so the 19 characters of "K-Alpha1 wavelength" give 21.
    std::size_t col;  // the value's first column
    int kind;         // 1 a real, 2 an integer, 3 two reals, 4 the UDF angle range
    const char* what;
  };
  static const Key udf[] = {
      {"LabdaAlpha1,", 13, 1, "Error reading the \"LabdaAlpha1\" value"},
      {"LabdaAlpha2,", 13, 1, "Error reading the \"LabdaAlpha2\" value"},
      {"RatioAlpha21,", 14, 1, "Error reading the \"RatioAlpha21\" value"},
      {"DataAngleRange,", 16, 4, "Error reading the \"DataAngleRange\" line"},
      {"ScanStepSize,", 14, 1, "Error reading the \"ScanStepSize\" value"},
  };
  static const Key jcp[] = {
      {"##$WAVELENGTH ALPHA1=", 22, 1, "Error reading the \"##$WAVELENGTH ALPHA1=\" line"},
      {"##$WAVELENGTH ALPHA2=", 22, 1, "Error reading the \"##$WAVELENGTH ALPHA2=\" line"},
      {"##$INTENSITY RATIO ALPHA2/ALPHA1=", 34, 1, "Error reading the \"##$INTENSITY RATIO ALPHA2/ALPHA1=\" line"},
      {"## FIRSTX=", 11, 1, "Error reading the \"## FIRSTX=\" line"},
      {"## LASTX= ", 11, 1, "Error reading the \"## LASTX=\" line"},
      {"## DELTAX=", 11, 1, "Error reading the \"## DELTAX=\" line"},
      {"## NPOINTS=", 12, 2, "Error reading the \"## NPOINTS=\" line"},
  };
  static const Key csv[] = {
      {"K-Alpha1 wavelength", 21, 1, "Error reading the \"K-Alpha1 wavelength\" line"},
      {"K-Alpha2 wavelength", 21, 1, "Error reading the \"K-Alpha2 wavelength\" line"},
      {"Ratio K-Alpha2/K-Alpha1", 25, 1, "Error reading the \"Ratio K-Alpha2/K-Alpha1\" line"},
      {"Data angle range", 18, 3, "Error reading the \"Data angle range\" line"},
      {"Scan step size", 16, 1, "Error reading the \"Scan step size\" line"},
      {"No. of points", 15, 2, "Error reading the \"No. of points\" line"},
  };
  const std::string ext = l_case(platform::file_extension(trim(c.current_file)));
  const Key *keys = nullptr, *end = nullptr;
  const char* stop = nullptr;
  std::size_t cut = 0;  // the UDF lines end with ",/"
  if (ext == ".udf") keys = udf, end = udf + std::size(udf), stop = "RawScan", cut = 2;
  else if (ext == ".jcp") keys = jcp, end = jcp + std::size(jcp), stop = "## END=";
  else if (ext == ".csv") keys = csv, end = csv + std::size(csv), stop = "[Scan points]";
  else return true;
  // Free-form values: the items up to a slash; none at all reads as the end of the list.
  const auto items = [](std::string v) {
    const auto slash = v.find('/');
    if (slash != std::string::npos) v.resize(slash);
    return free_items(v);
  };
  // A missing item counts as readable; only one that is present and does not parse fails.
  const auto real = [](const std::vector<std::string>& w, std::size_t j) {
    float v = 0;
    return w.size() <= j || read_real(w[j], v);
  };
  std::ifstream in(trim(c.current_file), std::ios::binary);
  std::size_t k = 0;
  int csv_points = 0;
  std::string l;
  for (; std::getline(in, l) && l.rfind(stop, 0) != 0; ++k) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.size() > 132) l.resize(132);
    const Key* key = std::find_if(keys, end, [&](const Key& q) { return l.rfind(q.key, 0) == 0; });
    if (key == end) continue;
    std::string v = l.size() >= key->col ? l.substr(key->col - 1) : std::string();
    // Trailing blanks go first so that the cut really removes the ",/": "LabdaAlpha1,1.54060,/  "
    // leaves "1.54060,/" and then "1.54060". A value shorter than the cut becomes empty, which is
    // accepted.
    v = v.substr(0, v.find_last_not_of(" \t") + 1);
    v.resize(v.size() >= cut ? v.size() - cut : 0);
    bool good = true;
    const char* what = key->what;
    if (key->kind == 4) {
      // start and end, split at the first comma; without one the file is refused, silently
      const auto comma = v.find(',');
      if (comma == std::string::npos) return c.data_read_ok = false, false;
      if (!real(items(v.substr(0, comma)), 0)) good = false, what = "Error reading the \"2Thmin\" value";
      else if (!real(items(v.substr(comma + 1)), 0)) good = false, what = "Error reading the \"2Thmax\" value";
    } else {
      const auto w = items(v);
      int n = 0;
      good = key->kind == 2 ? (w.empty() || read_int(w[0], n)) : real(w, 0) && (key->kind != 3 || real(w, 1));
    }
    if (!good) return refuse_at_line(c, what, k), false;
    // Without a "No. of points" line csv_points stays 0 and no point line is checked.
    if (key->kind == 2 && ext == ".csv") read_int(items(v).empty() ? "0" : items(v)[0], csv_points);
  }
  // The getline in this condition also consumes the column titles, so the loop below starts on the
  // first point.
  if (ext != ".csv" || l.rfind(stop, 0) != 0 || !std::getline(in, l)) return true;
  // the CSV points after the column titles: an angle and a count each
  for (k += 2; csv_points-- > 0 && std::getline(in, l); ++k) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    const auto comma = l.find(',');
    float x = 0, y = 0;
    const auto w = items(comma == std::string::npos ? l : l.substr(comma + 1));
    // Both "10.010,152" and "10.010 152" are accepted. With a comma, the angle is the text before
    // it and the count the first item after it; without one, two items are needed.
    const bool good = comma == std::string::npos
                          ? w.size() >= 2 && read_real(w[0], x) && read_real(w[1], y)
                          : read_real(trim(l.substr(0, comma)), x) && !w.empty() && read_real(w[0], y);
    if (!good) return refuse_at_line(c, "Error reading the angle and the intensity of a \"[Scan points]\" line", k), false;
  }
  return true;
}

// Picks the layout by extension, takes the values from the lines before the data, then hands the
// wavelengths to panalytical_wavelengths. An extension outside the table changes nothing.
void panalytical_header(Cardomex& c) {
  struct Layout {
    const char *ext, *title, *wave, *data, *wave2, *ratio;
    std::size_t title_col, wave_col, cut, wave2_col, ratio_col;  // values from column ..._col to the last but `cut`
  };
  static const Layout layouts[] = {
      {".udf", "SampleIdent,", "LabdaAlpha1,", "RawScan", "LabdaAlpha2,", "RatioAlpha21,", 13, 13, 2, 13, 14},
      {".jcp", "## TITLE=", "##$WAVELENGTH ALPHA1=", "## XYDATA=", "##$WAVELENGTH ALPHA2=",
       "##$INTENSITY RATIO ALPHA2/ALPHA1=", 10, 22, 0, 22, 34},
      {".csv", "Title 1", "K-Alpha1 wavelength", "[Scan points]", "K-Alpha2 wavelength", "Ratio K-Alpha2/K-Alpha1", 9,
       21, 0, 21, 25},
  };
  const std::string ext = l_case(platform::file_extension(trim(c.current_file)));
  const Layout* f = nullptr;
  for (const Layout& l : layouts)
    if (ext == l.ext) f = &l;
  if (!f) return;
  std::ifstream in(trim(c.current_file), std::ios::binary);
  const auto value = [&](const std::string& l, std::size_t col) {
    const std::string t = l.substr(0, l.find_last_not_of(" \t\r") + 1);
    // Too short a line gives an empty value and keeps the unsigned length below from wrapping. For
    // "SampleIdent,LaB6 ,/" the 19 characters less 12 before the value and 2 at the end leave
    // "LaB6 ", trimmed to "LaB6".
    if (t.size() < col - 1 + f->cut) return std::string();
    return text::rtrim(t.substr(col - 1, t.size() - f->cut - (col - 1)));  // leading blanks stay
  };
  const auto number = [&](const std::string& l, std::size_t col, float& w) {
    const auto words = free_items(value(l, col));
    float v = 0;
    // w is changed only by a positive number, so 0 goes on meaning that the file gave no value.
    if (!words.empty() && read_real(words[0], v) && v > 0) w = v;
  };
  float lambda1 = 0, lambda2 = 0, ratio = 0;
  for (std::string l; std::getline(in, l) && l.rfind(f->data, 0) != 0;) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.size() > 132) l.resize(132);  // the header lines are read in 132 columns
    if (l.rfind(f->title, 0) == 0) c.title = value(l, f->title_col);
    if (l.rfind(f->wave, 0) == 0) number(l, f->wave_col, lambda1);
    if (l.rfind(f->wave2, 0) == 0) number(l, f->wave2_col, lambda2);
    if (l.rfind(f->ratio, 0) == 0) number(l, f->ratio_col, ratio);
  }
  if (lambda1 > 0) c.pat[c.nb_patterns - 1].longueur_d_onde = lambda1;
  // Called even when all three values are 0, because it also looks up the monochromator of a UDF
  // file.
  panalytical_wavelengths(c, lambda1, lambda2, ratio);
}

float panalytical_wavelengths(Cardomex& c, float lambda1, float lambda2, float ratio) {
  const std::string ext = l_case(platform::file_extension(trim(c.current_file)));
  const bool xrdml = ext == ".xrdml";
  if (xrdml) {
    std::array<float, 3>& held = c.xrdml_wavelengths;
    const float given[3] = {lambda1, lambda2, ratio};
    // Each value is held separately: after a file with 1.5406, 1.5444 and 0.5, one giving only
    // 1.5406 still gets 1.5444 and 0.5. Values up to 1e-6 count as not given.
    for (int j = 0; j < 3; ++j)
      if (given[j] > 1e-6f) held[j] = given[j];
    lambda1 = held[0], lambda2 = held[1], ratio = held[2];
  }
  if (lambda1 > 1e-6f) c.default_wavelength = lambda1;
  if (lambda2 > 1e-6f) c.second_wavelength = lambda2;
  if (ratio > 1e-6f) c.lambda_ratio = ratio;
  // One line only: a UDF file measured with a monochromator, an XRDML file
  // whose intended wavelength is K-Alpha 1.
  std::ifstream in(trim(c.current_file), std::ios::binary);
  for (std::string l; (ext == ".udf" || xrdml) && std::getline(in, l);) {
    if (ext == ".udf" && l.rfind("MonochromatorUsed,", 0) == 0) {
      // 18 is the length of "MonochromatorUsed,"; blanks before the word are skipped, and only
      // upper-case "YES" turns the flag on.
      const auto at = l.find_first_not_of(" \t", 18);
      c.udf_monochromator = at != std::string::npos && l.compare(at, 3, "YES") == 0;
      break;
    }
    if (xrdml && l.find("<usedWavelength intended=") != std::string::npos) {
      c.xrdml_single_wavelength = l.find("\"K-Alpha 1\"") != std::string::npos;
      break;
    }
    if (ext == ".udf" && l.rfind("RawScan", 0) == 0) break;
  }
  // Each flag counts only for its own kind of file, so one left by an XRDML file has no effect on
  // a UDF file.
  const bool single = (ext == ".udf" && c.udf_monochromator) || (xrdml && c.xrdml_single_wavelength);
  // Has to follow the assignments above, since it replaces the second wavelength and ratio just
  // taken from the file. It copies default_wavelength, not lambda1, which may be 0 here.
  if (single) c.second_wavelength = c.default_wavelength, c.lambda_ratio = 1.0f;
  return xrdml ? lambda1 : 0.0f;
}

}  // namespace cardomex
