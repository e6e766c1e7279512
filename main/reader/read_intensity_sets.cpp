// The block of a pattern of intensity sets (Uni 10): the counts and models,
// the names of the data-set files, the VARY and FIX lines and the model
// coefficients.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/text_helpers.h"
#include "main/reader/reader_state.h"
#include "platform/os.h"

namespace Pcr_Reader::detail {

namespace {

namespace SU = TELK_String_Utilities;

std::string P3(int k) { return I(k, 3); }

// The name lines: whole lines, comments skipped, left-adjusted.
bool name_line(Reader& r, std::string& name, const std::string& error) {
  for (;;) {
    std::string l;
    if (read_whole(r, l) != 0) {
      set_error(100, {error});
      return false;
    }
    const std::string t = left(text::rtrim(l));
    if (!t.empty() && (t[0] == '!' || t[0] == '#')) continue;
    name = t;
    return true;
  }
}

// Codes switched on (|code| < 0.001 becomes 1).
void switch_on(std::array<float, 300>& c, int from, int to) {
  for (int i = from; i <= to; ++i)
    if (std::abs(c[static_cast<std::size_t>(i - 1)]) < 0.001f) c[static_cast<std::size_t>(i - 1)] = 1.0f;
}

// Looks for the first place the key occurs and reads the number right behind it, so "flux_20"
// gives 20. False means that the key is absent or no number could be read; callers test this
// before they use n, which they share between keys.
bool number_after(const std::string& line, const std::string& key, int& n) {
  const auto at = line.find(key);
  if (at == std::string::npos) return false;
  return free_read(line.substr(at + key.size()), {&n});
}

}  // namespace

// Reads the block in file order and returns false at the first failed reading. Coefficients go to
// Glb and their codes to Glb_Code, both in one layout: entries 1-12 for the detector efficiency,
// 13-40 for absorption and 41-300 for the incident spectrum.
bool Read_Intensity_Sets(Reader& r, int k) {
  auto& p = r.m.Pattern(k);
  auto& s = p.Sets;
  s = Run_Model::Intensity_Sets{};
  if (!read_data(r, "iiiifff", {&s.Laue_Sets, &s.Inc_Spect, &s.Abs_Model, &s.Det_Eff, &s.Stl_Min, &s.Stl_Max, &s.Delta_Stl}))
    return false;
  // A zero, negative or tiny step is replaced by 0.01.
  if (s.Delta_Stl <= 1.0e-6f) s.Delta_Stl = 0.01f;
  p.Thmin = s.Stl_Min, p.Thmax = s.Stl_Max;
  for (int j = 1; j <= s.Laue_Sets; ++j) {
    std::string name;
    if (!name_line(r, name, " Error reading the names of Laue reflections files of pattern " + P3(k))) return false;
    // With optional input files a missing name is only noted in Missing_Input_Files and is still
    // stored below; otherwise it ends the reading.
    if (!platform::file_exists(name) && r.m.Input_Files_Optional) {
      r.m.Missing_Input_Files.push_back(name);
    } else if (!platform::file_exists(name)) {
      set_error(100, {" The LAUE reflection file: " + name + " does not exist! -> Pattern#" + P3(k)});
      return false;
    }
    s.Files.push_back(name);
    // Kept in step with Files: the same index gives the line on which that name was read.
    s.File_Lines.push_back(SU::FindFMT_LineNum);
  }
  // The lines are read here but applied at the end of the function, because codes read in between
  // would overwrite what they set.
  Read_Vary_Fix_Lines(r, k);
  if (!ok()) return false;
  auto& g = p.Glb;
  auto& c = p.Glb_Code;
  // `first` counts from 1: six(41, g) fills g[40] to g[45].
  auto six = [&](int first, std::array<float, 300>& a) {
    return read_data(r, "ffffff", {&a[first - 1], &a[first], &a[first + 1], &a[first + 2], &a[first + 3], &a[first + 4]});
  };
  if (s.Inc_Spect == 1) {
    if (!read_data(r, "fff", {&s.Lambda_Min, &s.Lambda_Max, &s.Lambda_Norm})) return false;
    for (int i = 0; i < 10; ++i)
      if (!six(41 + 6 * i, g)) return false;
  } else if (s.Inc_Spect == 2) {
    for (;;) {
      std::string l;
      if (read_whole(r, l) != 0) {
        set_error(100, {" Error reading the name of Flux vs. wavelength histogram file of pattern " + P3(k)});
        return false;
      }
      const std::string t = left(l);
      if (!t.empty() && (t[0] == '!' || t[0] == '#')) continue;
      const auto at = l.find("W_HISTOGRAM");
      if (at == std::string::npos) continue;
      // The name runs from behind the 11-character keyword to column 80. With the keyword at the
      // start of a 100-character line, 80 - 11 = 69 characters are taken.
      s.Histogram_File = left(text::rtrim(l.substr(at + 11, std::min<std::size_t>(80, l.size()) - std::min(l.size(), at + 11))));
      break;
    }
    if (!platform::file_exists(s.Histogram_File) && r.m.Input_Files_Optional) {
      r.m.Missing_Input_Files.push_back(s.Histogram_File);
    } else if (!platform::file_exists(s.Histogram_File)) {
      set_error(100, {" The F(L) histogram file: " + s.Histogram_File + " does not exist! -> Pattern#" + P3(k)});
      return false;
    }
  } else if (s.Inc_Spect >= 3) {
    // The spectrum starts at index 40 of arrays of 300, so 260 points end exactly at index 299.
    const int n = std::min(s.Inc_Spect, 260);
    s.Spectrum_Lambda.assign(static_cast<std::size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i)
      if (!read_data(r, "fff", {&s.Spectrum_Lambda[static_cast<std::size_t>(i)], &g[static_cast<std::size_t>(40 + i)],
                                &c[static_cast<std::size_t>(40 + i)]}))
        return false;
    // The limits are the first and last points as listed; nothing is sorted. At least three points
    // exist in this branch.
    s.Lambda_Min = s.Spectrum_Lambda.front(), s.Lambda_Max = s.Spectrum_Lambda.back();
  }
  if (s.Abs_Model == 1) {
    if (!read_data(r, "ffff", {&g[12], &g[13], &g[14], &g[15]}) || !read_data(r, "ffff", {&c[12], &c[13], &c[14], &c[15]}))
      return false;
    // Four lines of six fill g[16] to g[39], ending just below the spectrum entries.
    for (int i = 0; i < 4; ++i)
      if (!six(17 + 6 * i, g)) return false;
  } else if (s.Abs_Model == 2) {
    if (!six(13, g) || !six(13, c)) return false;
  }
  if (s.Det_Eff == 1 && (!six(1, g) || !six(7, g))) return false;
  int n = 0;
  if (p.Vary_Flag) {
    const std::string& v = p.Vary_Line;
    if (number_after(v, "eff_", n) && n >= 1) switch_on(c, 1, std::min(n, 11));
    // A count above 260 is cut, so "flux_300" switches on codes 41 to 300. Codes already set to
    // 0.001 or more in size keep their value.
    if (number_after(v, "flux_", n) && n >= 1) switch_on(c, 41, 40 + std::min(n, 260));
    // Two groups of 12 codes are set together: "abs_3" sets c[16..18] and c[28..30]. Unlike
    // switch_on this replaces codes that were read, and a count outside 1-12 is ignored.
    if (number_after(v, "abs_", n) && n >= 1 && n <= 12)
      for (int i = 0; i < n; ++i) c[static_cast<std::size_t>(16 + i)] = c[static_cast<std::size_t>(28 + i)] = 1.0f;
    if (v.find("multiphase") != std::string::npos) s.Multiphase = true;
  }
  // Applied after VARY, so a code named by both lines ends at zero.
  if (p.Fix_Flag) {
    const std::string& f = p.Fix_Line;
    // The number is the first one fixed, not a count: "flux_5" clears c[44] to c[299] and leaves
    // the first four spectrum codes alone.
    if (number_after(f, "flux_", n) && n >= 1 && n <= 260)
      for (int i = 40 + n; i <= 300; ++i) c[static_cast<std::size_t>(i - 1)] = 0.0f;
    // Again from the n-th to the last: "abs_10" clears c[25..27] and c[37..39].
    if (number_after(f, "abs_", n) && n >= 1 && n <= 12)
      for (int i = n; i <= 12; ++i) c[static_cast<std::size_t>(16 + i - 1)] = c[static_cast<std::size_t>(28 + i - 1)] = 0.0f;
  }
  return true;
}

}  // namespace Pcr_Reader::detail
