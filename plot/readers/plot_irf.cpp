// The resolution file for fitting.
#include "plot/readers/plot_irf.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"

namespace cardomex {

namespace {

// Fills an Irf_Fit from a resolution file: the title line first, then one keyword or one row of
// numbers per line. Each later line is trimmed and cut to a key, and the branch for that key
// passes the text behind it to a list reader, raising the matching entry of Irf_Given when the
// line is accepted. Lines without a known key go through leading_numbers and are sorted by how
// many numbers they start with. The title line has to come first, because the ireso found there
// decides how many values D2TOF needs.
std::vector<float> numbers(const std::string& t, bool& bad) {
  // A plain value takes at least one character plus a separator, so half the length bounds the
  // count: "1 2 3" has 5 characters and gets 5 / 2 + 2 = 4 slots for its 3 values.
  std::vector<float> v(t.size() / 2 + 2);
  const auto r = fortran_io::read_list_reals(t, v);
  bad = r.status > 0;
  v.resize(static_cast<std::size_t>(std::max(0, r.count)));
  return v;
}

// Exactly n reals from the text into out.
template <std::size_t N>
bool reals(const std::string& t, std::array<float, N>& out, std::size_t n = N) {
  bool bad = false;
  const auto v = numbers(t, bad);  // text after the values needed is ignored
  // The count is checked before anything is copied, so a short line leaves out as it was. n must
  // not exceed N.
  if (v.size() < n) return false;
  for (std::size_t k = 0; k < n; ++k) out[k] = v[k];
  return true;
}

bool one(const std::string& t, float& out) {
  std::array<float, 1> a{};
  if (!reals(t, a)) return false;
  out = a[0];
  return true;
}

// The numbers of a text read word by word up to the first word that is not one.
std::vector<float> leading_numbers(const std::string& t) {
  std::array<float, 20> v{};
  std::array<int, 20> iv{};
  int n = 0;
  TELK_String_Utilities::GETNUM(t, v, iv, n);
  return std::vector<float>(v.begin(), v.begin() + std::clamp(n, 0, 20));
}

// Columns count from 1: column 5 of "WAVE 1.54" gives " 1.54". A line shorter than the column
// gives a blank text, which the readers then reject.
std::string from(const std::string& line, std::size_t column) {
  return line.size() >= column ? line.substr(column - 1) : std::string();
}

}  // namespace

int Read_Irf_For_Fitting(const std::string& name, Irf_Fit& irf, std::string& message) {
  // Reset before the file is opened, so even a failed read leaves no values from an earlier file.
  irf = Irf_Fit{};
  const std::string path = text::rtrim(name).find('.') == std::string::npos ? text::rtrim(name) + ".irf" : text::rtrim(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    message = "Error when openning the IRF File: " + path;
    return 1;
  }
  std::string line;
  if (!std::getline(in, line)) {
    message = "Error reading IRF File: " + path;
    return 1;
  }
  // The stream is binary, so a CR LF line end leaves its CR here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  irf.Title = text::ltrim(line).substr(0, 150);
  if (const auto at = line.find("ireso"); at != std::string::npos) {
    // The word holding "ireso" goes; one number after it is the value.
    std::string rest = line.substr(at);
    TELK_String_Utilities::Cutst(rest);
    const auto v = leading_numbers(rest);
    // Exactly one number is accepted; with none or several, ireso stays 0.
    if (v.size() == 1) irf.ireso = static_cast<int>(v[0]);
  }
  std::size_t rows3 = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = text::ltrim(line, " \t");
    if (text::strip(line).empty() || line[0] == '!' || line[0] == '#') continue;
    // Keys have up to five letters and end at the first blank, so "RKK 0.5" gives "RKK 0" and then
    // "RKK".
    std::string key = line.substr(0, std::min<std::size_t>(5, line.size()));
    if (const auto b = key.find(' '); b != std::string::npos) key = key.substr(0, b);
    key = text::upper(key);
    auto& g = irf.Irf_Given;
    const std::string rest4 = from(line, 5), rest6 = from(line, 6);
    auto word = [&](std::size_t n) { return text::upper(text::strip(rest4).substr(0, n)); };
    if (key == "JOBT") {
      // The word read free, its first four characters blank-padded; the two
      // X-ray words by their first three.
      std::string w;
      fortran_io::read_list(rest4, {&w});
      w = text::upper(text::fit(w, 4));
      int code = 0;
      if (w == "NEUT") code = 3;
      else if (w == "NEUC") code = 4;
      else if (w == "TOF ") code = 5;
      else if (w == "TOFC") code = 6;
      else if (w.substr(0, 3) == "XR ") code = 1;
      else if (w.substr(0, 3) == "XRC") code = 2;
      if (code != 0) irf.Job = code, g[Irf_JOBT] = 1;
    } else if (key == "PROF") {
      // An integer, then three reals; what was read before a failure stays.
      auto& pv = irf.Profile_Values;
      const auto r = fortran_io::read_list(rest4, {&irf.Profile, &pv[0], &pv[1], &pv[2]});
      // The flag needs all four values, although a partial read may already have changed Profile
      // or Profile_Values.
      if (r.status == 0 && r.count == 4) g[Irf_PROF] = 1;
    } else if (key == "GEOM") {
      const std::string w = word(4);
      if (!w.empty()) {
        // Raised for a word that matches no case below too; Geometry then stays as it was.
        g[Irf_GEOM] = 1;
        if (w == "BRAG") irf.Geometry = 1;
        else if (w == "DEBY") irf.Geometry = 2;
        else if (w == "SYNC") irf.Geometry = 3, one(from(line, 11), irf.Geometry_Value);
        else if (w.substr(0, 3) == "PSD") irf.Geometry = 4, one(from(line, 10), irf.Geometry_Value);
        else if (w == "TRMB") irf.Geometry = 5, one(from(line, 11), irf.Geometry_Value);
        else if (w == "TRMF") irf.Geometry = 6;
      }
    } else if (key == "THRG" || key == "TOFRG") {
      if (reals(key == "THRG" ? rest4 : rest6, irf.Range)) g[key == "THRG" ? Irf_THRG : Irf_TOFRG] = 1;
    } else if (key == "WAVE") {
      if (reals(rest4, irf.WAVE)) g[Irf_WAVE] = 1;
    } else if (key == "CTHM") {
      if (one(rest4, irf.CTHM)) g[Irf_CTHM] = 1;
    } else if (key == "RKK") {
      if (one(from(line, 4), irf.RKK)) g[Irf_RKK] = 1;
    } else if (key == "ASYM") {
      if (reals(rest4, irf.ASYM)) g[Irf_ASYM] = 1;
    } else if (key == "D2TOF") {
      // With ireso 6 both values are required; otherwise one is enough and the second keeps its
      // earlier value.
      if (reals(rest6, irf.D2TOF, irf.ireso == 6 ? 2 : 1)) g[Irf_D2TOF] = 1;
    } else if (key == "TWOTH") {
      if (one(rest6, irf.TWOTH)) g[Irf_TWOTH] = 1;
    } else if (key == "D2TOT") {
      if (reals(rest6, irf.D2TOT)) g[Irf_D2TOT] = 1;
    } else if (key == "SIGMA") {
      if (reals(rest6, irf.SIGMA)) g[Irf_SIGMA] = 1;
    } else if (key == "GAMMA") {
      if (reals(rest6, irf.GAMMA)) g[Irf_GAMMA] = 1;
    } else if (key == "ALFBE") {
      if (reals(rest6, irf.ALFBE)) g[Irf_ALFBE] = 1;
    } else if (key == "ALFBT") {
      if (reals(rest6, irf.ALFBT)) g[Irf_ALFBT] = 1;
    } else {
      const auto v = leading_numbers(line);
      // A later line with a single number replaces this count.
      if (v.size() == 1) irf.Irf_Count = static_cast<int>(v[0]);
      else if (v.size() == 3 && rows3 < irf.Irf_Rows3.size()) {
        // Rows fill in file order; once the 60 places are used, further three-number lines are
        // ignored.
        for (std::size_t k = 0; k < 3; ++k) irf.Irf_Rows3[rows3][k] = v[k];
        ++rows3;
      } else if (v.size() == 6 && irf.Rows6 < 2) {
        for (std::size_t k = 0; k < 6; ++k) irf.Irf_Rows6[static_cast<std::size_t>(irf.Rows6)][k] = v[k];
        ++irf.Rows6;
        g[Irf_ROWS6] = 1;
      }
    }
  }
  return 0;
}

}  // namespace cardomex
