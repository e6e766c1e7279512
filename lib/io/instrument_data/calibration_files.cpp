// Detector calibration files of the four powder instrument kinds.
#include <algorithm>
#include <fstream>

#include "lib/io/instrument_data/instrument_data.h"
#include "lib/io/instrument_data/instrument_data_detail.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Instrument_Data {

namespace {

using detail::set_error;
namespace SU = TELK_String_Utilities;

// The numbers of a line; -1 when a word is not a number or there are more
// than cap of them.
int numbers(const std::string& line, std::size_t cap, std::vector<float>& out) {
  // The spare slot gives a surplus number somewhere to go, so a line of 7 numbers read with cap 6
  // can be counted as n > cap and refused.
  std::vector<float> v(cap + 1);
  std::vector<int> iv(cap + 1);
  int n = 0;
  SU::GETNUM(line, v, iv, n);
  // On -1 the caller's out keeps its old content, so the return value has to be checked before out
  // is used.
  if (SU::Err_String || n > static_cast<int>(cap)) return -1;
  // The buffer is cut to the n numbers found, which lets callers loop over or append the whole of
  // out without picking up unused slots.
  out.assign(v.begin(), v.begin() + n);
  return n;
}

// The count comes first because the vector must have its full size before it is filled. A count
// below 1 returns false and leaves lines as it was.
bool read_lines(const std::string& file, std::vector<std::string>& lines) {
  int n = 0;
  SU::Number_Lines(text::strip(file), n);
  if (n < 1) return false;
  lines.assign(static_cast<std::size_t>(n), std::string());
  SU::Reading_Lines(text::strip(file), n, lines);
  return true;
}

// Returns the 0-based index of the first match, or -1. Each search starts at the top and is
// case-sensitive, so the key must not occur in a line above its heading. Callers step past the
// returned line to reach the data.
int first_line_with(const std::vector<std::string>& lines, const std::string& key) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(key) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// Gives the arrays their full shape before any value is stored, with cells as rows and detectors
// as columns. Cells the file says nothing about keep efficiency 1 and the given active flag.
void start(Calibration_Detector_Type& cal, const std::string& name, int ndet, int ncells, bool active) {
  cal = Calibration_Detector_Type{};
  cal.Name = name;
  cal.NDet = ndet;
  cal.NPointsDet = ncells;
  cal.PosX.assign(static_cast<std::size_t>(ndet), 0.0f);
  cal.Effic.assign(ncells, ndet, 1.0f);
  cal.Active.assign(ncells, ndet, active);
}

// Clears flags but never sets one, so cells switched off earlier stay off. An efficiency of
// exactly 0 stays active here, unlike in the multidetector reader.
void negative_inactive(Calibration_Detector_Type& cal) {
  for (int d = 0; d < cal.NDet; ++d)
    for (int c = 0; c < cal.NPointsDet; ++c)
      if (cal.Effic(c, d) < 0.0f) cal.Active(c, d) = false;
}

// Empties the arrays only; Name, NDet and NPointsDet keep their values, so after a failure they
// don't tell whether data is present.
void release(Calibration_Detector_Type& cal) {
  cal.PosX.clear();
  cal.Effic = Matrix<float>();
  cal.Active = Matrix<bool>();
}

std::string problems(const std::string& name) {
  return " Problems reading Calibration File for " + name + " Instrument";
}

std::string word_of(const char* label) { return Instrm_Word(label); }

}  // namespace

// Expects 25 single-cell detectors, with the positions on the third line and the efficiencies on
// the fourth, each line holding exactly 25 numbers. A failure after start() leaves the arrays
// allocated, so callers must look at the error state.
void Read_Calib_Detector_Bank(const std::string& file, Calibration_Detector_Type& cal) {
  const std::string name = word_of("CAL_BANK");
  cal = Calibration_Detector_Type{};
  Init_Err_Instrument_Data();
  std::vector<std::string> lines;
  if (!read_lines(file, lines)) return set_error(problems(name));
  start(cal, name, 25, 1, true);
  std::vector<float> v;
  // The size test stands first so that lines[2] is touched only when it exists.
  if (lines.size() < 3 || numbers(lines[2], 25, v) != 25)
    return set_error(" Problems reading Positions of Detectors for " + name + " Instrument");
  std::copy(v.begin(), v.end(), cal.PosX.begin());
  if (lines.size() < 4 || numbers(lines[3], 25, v) != 25)
    return set_error(" Problems reading Efficiency values for Detectors of " + name + " Instrument");
  for (int j = 0; j < 25; ++j) cal.Effic(0, j) = v[static_cast<std::size_t>(j)];
  negative_inactive(cal);
}

// Fills 128 tubes of 128 cells from three headed sections. Each heading is searched from the top
// of the file, so the sections are found independently of each other.
void Read_Calib_Tube_Pairs(const std::string& file, Calibration_Detector_Type& cal) {
  const std::string name = word_of("CAL_TUBES");
  cal = Calibration_Detector_Type{};
  Init_Err_Instrument_Data();
  std::vector<std::string> lines;
  if (!read_lines(file, lines)) return set_error(problems(name));
  start(cal, name, 128, 128, false);
  // Drops the arrays before reporting, so no partly read calibration is left behind.
  auto fail = [&](const std::string& m) {
    release(cal);
    set_error(m);
  };
  const std::string angles = " Problems reading Angles positions for Detectors in " + name + " Instrument";
  int l = first_line_with(lines, "angles");
  if (l < 0) return fail(angles);
  std::vector<float> v;
  std::size_t stored = 0;
  for (++l; l < static_cast<int>(lines.size()) && stored < 128; ++l) {
    const int n = numbers(lines[static_cast<std::size_t>(l)], 6, v);
    // The sum is tested before storing, which keeps stored within the 128 positions. With six
    // numbers a line, 21 full lines and one of 2 make exactly 128.
    if (n <= 0 || stored + static_cast<std::size_t>(n) > 128) return fail(angles);
    for (float x : v) cal.PosX[stored++] = x;
  }
  l = first_line_with(lines, "zones");
  if (l < 0) return fail(" Problems reading Zones values for Detectors in " + name + " Instrument");
  const std::string zones = " Problems reading active zones for Detectors in " + name + " Instrument";
  // One line serves the tube pair t and t + 1, so 64 lines cover all tubes. The line index
  // advances inside the condition, starting just below the heading; tubes without a line stay
  // inactive.
  for (int t = 1; t <= 127 && ++l < static_cast<int>(lines.size()); t += 2) {
    if (numbers(lines[static_cast<std::size_t>(l)], 6, v) != 4) return fail(zones);
    const int a = static_cast<int>(v[0]), b = static_cast<int>(v[1]), c = static_cast<int>(v[2]),
              d = static_cast<int>(v[3]);
    // These limits keep both loops below inside cells 1 to 128. A range whose start lies above its
    // end passes and activates nothing.
    if (a < 1 || b > 128 || c < 129 || d > 256) return fail(zones);
    for (int k = a; k <= b; ++k) cal.Active(k - 1, t - 1) = true;
    // The second tube is numbered 129 to 256 in the opposite direction, so 257 - k turns it into a
    // cell: c = 140 and d = 250 activate cells 7 to 117.
    for (int k = 257 - d; k <= 257 - c; ++k) cal.Active(k - 1, t) = true;
  }
  const std::string effic = " Problems reading Efficiencies values for Detectors in " + name + " Instrument";
  l = first_line_with(lines, "efficiencies");
  if (l < 0) return fail(effic);
  std::vector<float> buffer;
  int tube = 0;
  for (++l; l < static_cast<int>(lines.size()) && tube < 128; ++l) {
    const int n = numbers(lines[static_cast<std::size_t>(l)], 6, v);
    // A line of 6 continues a tube and a line of 2 ends it: 21 x 6 + 2 = 128. Any other length, or
    // a sum above 128, is refused.
    if ((n != 6 && n != 2) || buffer.size() + static_cast<std::size_t>(n) > 128) return fail(effic);
    buffer.insert(buffer.end(), v.begin(), v.end());
    if (n == 2) {
      // A tube closed early is filled up with efficiency 1, so the copy below can read all 128
      // entries.
      buffer.resize(128, 1.0f);
      ++tube;
      // Odd tubes are copied in file order and even ones reversed, matching the zones: cell 1 of
      // tube 2 takes buffer[127].
      for (int c = 1; c <= 128; ++c)
        cal.Effic(c - 1, tube - 1) = buffer[static_cast<std::size_t>(tube % 2 ? c - 1 : 128 - c)];
      buffer.clear();
    }
  }
  negative_inactive(cal);
}

// Fills 9 detectors of 64 cells, all active at first. The efficiency section has to be the last
// one, since its loop runs to the end of the file.
void Read_Calib_Cell_Banks(const std::string& file, Calibration_Detector_Type& cal) {
  const std::string name = word_of("CAL_CELLS");
  cal = Calibration_Detector_Type{};
  Init_Err_Instrument_Data();
  std::vector<std::string> lines;
  if (!read_lines(file, lines)) return set_error(problems(name));
  start(cal, name, 9, 64, true);
  auto fail = [&](const std::string& m) {
    release(cal);
    set_error(m);
  };
  // Leaves the trimmed line, cut to 80 characters, in out and tells whether it holds data. The
  // blank test comes first so that out[0] is read only when there is a character.
  auto used = [&](int l, std::string& out) {
    out = text::ltrim(lines[static_cast<std::size_t>(l)], " \t").substr(0, 80);
    return !(text::strip(out).empty() || out[0] == '#');
  };
  const std::string angles = " Problems reading Angles positions for Detectors in " + name + " Instrument";
  int l = first_line_with(lines, "angles");
  if (l < 0) return fail(angles);
  std::vector<float> v;
  std::string line;
  std::size_t stored = 0;
  for (++l; l < static_cast<int>(lines.size()) && stored < 9; ++l) {
    if (!used(l, line)) continue;
    if (numbers(line, 6, v) != 2) return fail(angles);
    // Positions are stored in line order; the first number of the line is required but not used as
    // an index.
    cal.PosX[stored++] = v[1];
  }
  const std::string effic = " Problems reading Efficiencies values for Detectors in " + name + " Instrument";
  l = first_line_with(lines, "effic");
  if (l < 0) return fail(effic);
  for (++l; l < static_cast<int>(lines.size()); ++l) {
    if (!used(l, line)) continue;
    if (numbers(line, 6, v) != 3) return fail(effic);
    const int i = static_cast<int>(v[0]), j = static_cast<int>(v[1]);
    // Checked before the indices are used. Lines may come in any order, a repeated cell takes its
    // last value and an unlisted one keeps 1: "3 10 0.95" sets Effic(9, 2).
    if (i < 1 || i > 9 || j < 1 || j > 64) return fail(effic + ": detector " + std::to_string(i) + ", cell " + std::to_string(j));
    cal.Effic(j - 1, i - 1) = v[2];
  }
  negative_inactive(cal);
}

void Read_Calib_Multidetector(const std::string& file, Calibration_Detector_Type& cal) {
  const std::string name = word_of("CAL_MULTI");
  const std::string fname = text::strip(file);
  cal = Calibration_Detector_Type{};
  Init_Err_Instrument_Data();
  std::ifstream in(fname);
  if (!in) return set_error(" Problems reading Calibration File: " + fname + ", for " + name + " Instrument");
  std::string first;
  std::getline(in, first);
  first = first.substr(0, 160);
  const auto open = first.find('('), close = first.find(')');
  // Without an opening bracket the number is read from the start of the line; the closing one is
  // required. For "cells (1600)", b is 7 and close is 11, which gives "1600". Testing close < b
  // keeps the unsigned length from wrapping.
  const std::size_t b = open == std::string::npos ? 0 : open + 1;
  int ndet = 0;
  if (close == std::string::npos || close < b ||
      fortran_io::read_list(first.substr(b, close - b), {&ndet}).status != 0 || ndet <= 0)
    return set_error(" Problem reading the number of points of the " + name + " detector in calibration file: " + fname);
  start(cal, name, ndet, 1, true);
  // Replaces the order of the previous calibration at once; if a later read fails, the entries
  // stay 0, which is no valid cell number.
  Calib_Cell_Order.assign(static_cast<std::size_t>(ndet), 0);
  // Both calls draw on the same stream, so positions must be read before efficiencies.
  auto values = [&](std::span<float> out) {
    return detail::reals_over_lines([&](std::string& l) { return static_cast<bool>(std::getline(in, l)); }, out);
  };
  if (!values(cal.PosX))
    return set_error(" Problem reading cell positions of " + name + " detector in calibration file: " + fname);
  std::vector<float> e(static_cast<std::size_t>(ndet));
  if (!values(e)) return set_error(" Problem reading efficiencies of " + name + " detector in calibration file: " + fname);
  // Cells of equal position keep their file order.
  for (int c = 0; c < ndet; ++c) Calib_Cell_Order[static_cast<std::size_t>(c)] = c + 1;
  // Only the index list is sorted; PosX, Effic and Active stay in file order. Positions 3, 1, 2
  // give the order 2, 3, 1.
  std::stable_sort(Calib_Cell_Order.begin(), Calib_Cell_Order.end(), [&](int a, int b) {
    return cal.PosX[static_cast<std::size_t>(a - 1)] < cal.PosX[static_cast<std::size_t>(b - 1)];
  });
  for (int c = 0; c < ndet; ++c) {
    const float x = e[static_cast<std::size_t>(c)];
    // 0.5 becomes 2, while 0 and negative values are stored unchanged, which avoids a division by
    // zero.
    cal.Effic(0, c) = x > 0.0f ? 1.0f / x : x;
    if (x <= 0.0f) cal.Active(0, c) = false;
  }
}

void Read_Calibration_File(const std::string& file, const std::string& instrm, Calibration_Detector_Type& cal) {
  Init_Err_Instrument_Data();
  // Matters for an unknown name, where no reader runs and the caller gets an empty record with the
  // error set.
  cal = Calibration_Detector_Type{};
  const std::string word = text::rtrim(text::upper(instrm));
  if (word == word_of("CAL_BANK")) return Read_Calib_Detector_Bank(file, cal);
  if (word == word_of("CAL_TUBES")) return Read_Calib_Tube_Pairs(file, cal);
  if (word == word_of("CAL_CELLS")) return Read_Calib_Cell_Banks(file, cal);
  if (word == word_of("CAL_MULTI")) return Read_Calib_Multidetector(file, cal);
  set_error(" Problems reading Calibration File for " + text::strip(instrm) + " Instrument");
}

}  // namespace TELK_Instrument_Data
