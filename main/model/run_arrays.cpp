/*
 * Settles the dimensions of a run, sizes and allocates the run arrays from them, and keeps a byte
 * count of that memory for the report. The dimensions file is read by line position: four
 * dimensions, then a "shorten" line found by its text. The same parsing routines serve the run,
 * the reading of values for editing and the check made before a changed file is written.
 * Allocation takes its sizes from m.Dims and m.Npatt, so both must be set first. The list of
 * counted arrays and the memory total change together, which lets deallocation subtract exactly
 * what was added.
 */
#include "main/model/run_arrays.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <limits>
#include <new>
#include <stdexcept>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/control_model.h"
#include "platform/os.h"

namespace Run_Model {

namespace {

namespace fio = fortran_io;

// The unit is in use only inside Read_Dimensions_File, which closes it before going on.
constexpr int kDimUnit = 99;

// ---- Dimensions file ------------------------------------------------------

struct Dimension_Line {
  const char* name;      // as the warnings write it, with its trailing blank
  // Pointer to member, so that one loop can read, check or write whichever dimension the entry
  // stands for.
  int Run_Dimensions::*field;
  int standard;
};
// The order is the order of the lines in the file, and Default_Dimension_Lines is indexed in step
// with it. The key in the file is not compared with the name, so moving an entry here changes
// which line feeds which dimension.
constexpr std::array<Dimension_Line, 4> kDimensionLines{{
    {"MaxPOINT", &Run_Dimensions::MaxPOINT, 70000},
    {"MaxREFLX ", &Run_Dimensions::MaxREFLX, 20000},
    {"MaxPARAM ", &Run_Dimensions::MaxPARAM, 500},
    {"MaxOVERL ", &Run_Dimensions::MaxOVERL, 2024},
}};

// The working directory wins over the directory named by ZANDROVI. An empty result means that
// neither has the file, and the caller then takes the standard dimensions without a warning.
std::string dimensions_path(const std::string& system) {
  if (platform::file_exists("zandrovi.dim")) return "zandrovi.dim";
  const auto dir = platform::get_env("ZANDROVI");
  if (!dir || text::len_trim(*dir) == 0) return "";
  std::string path = text::rtrim(dir->substr(0, 256));
  const char last = path.back();
  if (last != '/' && last != '\\') {
    if (system == "WIN") path += '\\';
    else if (system == "LIN" || system == "SOL" || system == "MAC") path += '/';
  }
  path = (path + "zandrovi.dim").substr(0, 256);
  return platform::file_exists(path) ? path : "";
}

// ---- Run-array table --------------------------------------------------------

struct Array_Size {
  const char* name;
  std::int64_t elements;
  std::int64_t counted_bytes;  // per element
};

// A negative dimension counts as no elements. The 64-bit result also keeps products from wrapping
// at 32 bits: MaxPARAM 50000 makes RJAC 2500000000 elements, more than an int holds.
std::int64_t extent(int n) { return n < 0 ? 0 : n; }

// The 53 run arrays in allocation order, with their counted sizes.
std::vector<Array_Size> run_array_sizes(const Run_Dimensions& d, int npatt) {
  // q makes VAR large enough for two patterns even when the job has one.
  const std::int64_t par = extent(d.MaxPARAM), ovl = extent(d.MaxOVERL), ref = extent(d.MaxREFLX),
                     pts = extent(d.MaxPOINT), p = extent(npatt), q = std::max<std::int64_t>(p, 2);
  // Each entry is name, elements, counted bytes per element. With MaxPARAM 500, RJAC has 500 * 500
  // = 250000 elements and counts 1000000 bytes. The names are keys: allocate_named matches them,
  // and Allocate_Annealing_Arrays looks for "Y".
  std::vector<Array_Size> t = {
      {"NAMPAR", par, 20}, {"ILI", par, 4},   {"NUMPAR", par, 4}, {"JPOUT", par, 4},
      {"IANA", par, 4},    {"SHF", par, 4},   {"VLIM1", par, 4},  {"VLIM2", par, 4},
      {"VL_Ch", par, 1},   {"DERIV", par, 4}, {"VX", par, 4},     {"DVX", par, 4},
      {"VALX", par, 4},    {"SVALX", par, 4}, {"RJAC", par * par, 4}, {"TANN", ovl, 4},
      {"TANN2", ovl, 4},   {"HSS", ovl, 4},   {"DERSTO", ovl * par, 4}, {"SOLUC", par * NSOL, 4},
      {"SPEC_REF", ref * p, 1}, {"IREFS", ref * p, 4}, {"extraSXinfo", ref * p, 60}, {"WGHT", p, 25},
      {"MLT", ref * p, 4}, {"ICOD", ref * p, 4}, {"IHKL", ref * p, 4}, {"Code_ph", ref * NPATT, 1}};
  for (const char* n : {"FF", "FHASEN", "HALFL", "HALFG", "GAM", "GGI", "CCI", "ALFI", "BETI", "SL_I", "DL_I",
                        "ASFA", "BSFA", "FOBS", "SIGM", "CORR"})
    t.push_back({n, ref * p, 4});
  t.push_back({"REFS", ref * 6 * p, 4});
  t.push_back({"Mhv", 3 * ref, 4});
  t.push_back({"TXV", pts * p, 4});
  t.push_back({"Y", pts * p, 4});
  t.push_back({"VAR", pts * q, 4});
  for (const char* n : {"YC", "BK", "KR", "IWW"}) t.push_back({n, pts * p, 4});
  return t;
}

template <class T>
void allocate(std::vector<T>& v, std::int64_t n, const T& value = T{}) {
  // assign sets the length and overwrites old contents, so an array that is allocated again starts
  // from the fill value throughout.
  v.assign(static_cast<std::size_t>(n), value);
}

// Allocates the arrays of this module that the reader and the codes fill;
// the others are only counted.
void allocate_named(Run_Arrays& a, const std::string& name, std::int64_t n) {
  // A name without a branch here falls through and gets no storage, so a new array needs both a
  // table entry and a branch. VALX and SVALX receive one element more than the table counts.
  if (name == "NAMPAR") allocate(a.NAMPAR, n);
  else if (name == "ILI") allocate(a.ILI, n);
  else if (name == "NUMPAR") allocate(a.NUMPAR, n);
  else if (name == "JPOUT") allocate(a.JPOUT, n);
  else if (name == "IANA") allocate(a.IANA, n);
  else if (name == "SHF") allocate(a.SHF, n);
  else if (name == "VLIM1") allocate(a.VLIM1, n);
  else if (name == "VLIM2") allocate(a.VLIM2, n);
  else if (name == "VL_Ch") allocate(a.VL_Ch, n);
  else if (name == "DERIV") allocate(a.DERIV, n);
  else if (name == "VX") allocate(a.VX, n);
  else if (name == "DVX") allocate(a.DVX, n);
  else if (name == "VALX") allocate(a.VALX, n + 1);
  else if (name == "SVALX") allocate(a.SVALX, n + 1);
  else if (name == "RJAC") allocate(a.RJAC, n);
  else if (name == "SOLUC") allocate(a.SOLUC, n);
  else if (name == "WGHT") allocate(a.WGHT, n);
}

void release_all(Run_Arrays& a) {
  // This empties the counted list along with the arrays, so whoever needs the recorded sizes must
  // use them before the call.
  a = Run_Arrays{};
}

}  // namespace

void Read_Dimensions_File(Control_File_Model& m, const std::string& system) {
  // The values are gathered in d and reach m.Dims only on the way out, on each of the three paths.
  Run_Dimensions d = Standard_Dimensions;
  const std::string path = dimensions_path(system);
  if (path.empty()) {
    m.Dims = d;
    return;
  }
  if (!fio::open_unit(kDimUnit, path, fio::UnitMode::Read)) {
    Write_Screen_Line(m, "=>       WARNING: error opening file zandrovi.dim");
    Write_Screen_Line(m, "                  Standard dimensions are adopted");
    m.Dims = d;
    return;
  }
  for (const Dimension_Line& l : kDimensionLines) {
    std::string line;
    int value = 0;
    // One line is consumed per dimension whether or not it can be used, so a bad line costs only
    // its own value. In a file of three good lines the fourth read fails, and MaxOVERL is set to
    // 2024 with a warning.
    const bool read = fio::read_line(kDimUnit, line) == 0;
    if (read && Dimension_Line_Value(line, value)) {
      d.*l.field = value;
      continue;
    }
    Write_Screen_Line(m, std::string("=>       WARNING: error reading ") + l.name + " in file zandrovi.dim");
    std::string name(l.name);
    Write_Screen_Line(m, "                  Standard value " + text::rtrim(name) + " = " + std::to_string(l.standard) +
                             " adopted");
    d.*l.field = l.standard;
  }
  fio::close_unit(kDimUnit);
  m.Dims = d;
}

// The number is the first item between "=" and "!", or from the start of the line when there is no
// "=". "MaxREFLX  = 20000     ! Maximum" gives 20000. The "!" is required within the first 80
// columns, and value is left untouched on failure.
bool Dimension_Line_Value(const std::string& whole, int& value) {
  const std::string line = whole.substr(0, 80);
  const auto bang = line.find('!');
  if (bang == std::string::npos) return false;
  const auto eq = line.find('=');
  // Stays empty when the "=" comes only after the "!", as in a comment that contains one; the
  // blank test below then rejects the line.
  std::string text;
  if (eq == std::string::npos) text = line.substr(0, bang);
  else if (eq < bang) text = line.substr(eq + 1, bang - eq - 1);
  if (text::len_trim(text) == 0) return false;
  std::string first;
  if (fio::read_list(text, {&first}).status != 0) return false;
  long long v = 0;
  // Only signs and digits may appear, so "70000.0" and "7e4" are refused rather than cut to their
  // leading digits.
  if (first.empty() || first.find_first_not_of("+-0123456789") != std::string::npos || !fio::read_I(first, v))
    return false;
  // The number is parsed as long long so that one too large for an int is seen and refused here,
  // before the cast could change it.
  if (v < 1 || v > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(v);
  return true;
}

// The first line containing "shorten" decides, even if its value is unusable: later lines are not
// tried and the standard share is returned without a message. The match is case-sensitive and
// covers comments too. Extraction stops at the first character that cannot belong to the number,
// so " 0.7      ! Control" gives 0.7.
float Shorten_Factor(const std::vector<std::string>& lines) {
  for (std::string line : lines) {
    if (line.size() > 512) line.resize(512);
    if (line.find("shorten") == std::string::npos) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) return Standard_Shorten;
    std::istringstream v(line.substr(eq + 1));
    float f = 0;
    return (v >> f) && std::isfinite(f) && f > 0 ? f : Standard_Shorten;
  }
  return Standard_Shorten;
}

namespace {

std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  // A file that cannot be opened yields no lines, which the callers treat like an empty file.
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) {
    // Files with CR LF line ends would otherwise keep the CR as part of the text.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// The text of `line` with `field` at column `at` (0-based), blanks between
// `at` + field width and `keep_from`, the rest kept.
std::string put_field(std::string line, std::size_t at, const std::string& field, std::size_t keep_from) {
  // Lengthening first keeps the blanking loop inside the string. The callers choose keep_from so
  // that the field ends at or before it; a longer field would overwrite text meant to be kept.
  if (line.size() < keep_from) line.resize(keep_from, ' ');
  for (std::size_t k = at; k < keep_from; ++k) line[k] = ' ';
  line.replace(at, field.size(), field);
  return text::rtrim(line);
}

// A line rebuilt in the default layout: the key in ten columns, "=", the
// value, blanks up to column 22 and the comment.
std::string rebuilt_line(const std::string& key, const std::string& value, const std::string& comment) {
  std::string k = text::rtrim(key);
  // A longer key is kept whole, which moves the "=" to the right.
  if (k.size() < 10) k.resize(10, ' ');
  std::string l = k + "=" + value;
  // At least one blank always separates value and comment. A ten-column key, "=" and a
  // seven-column value make 18 characters, which are filled to 22.
  l.resize(std::max<std::size_t>(l.size() + 1, 22), ' ');
  return text::rtrim(l + comment);
}

// Line 1-4 with its value: in place (seven columns after the "=", the comment
// where it stands) when there is room, else key, value and comment afresh.
std::string dimension_line(const std::string& line, const std::string& fallback, int value) {
  // A number too wide for seven columns comes back as asterisks, which the test below takes as a
  // sign to rebuild the line.
  const std::string number = fio::write_I(value, 7);
  const auto eq = line.find('='), bang = line.find('!');
  const bool ordered = eq != std::string::npos && bang != std::string::npos && bang > eq;
  // The "!" must also lie before column 80, since Dimension_Line_Value looks no further. In
  // "MaxPOINT  = 70000     ! ..." the "=" is at 10 and the "!" at 22, so there is room, and 80000
  // goes right-aligned into columns 11 to 17.
  if (ordered && bang >= eq + 9 && bang < 80 && number.find('*') == std::string::npos)
    return put_field(line, eq + 1, number, bang - 1);
  // A line lacking "=" or "!", or with them in the wrong order, is replaced by the default's key
  // and comment. The fallback must hold both signs, because substr throws when given npos.
  const std::string& source = ordered ? line : fallback;
  // 12345678 needs eight columns, so the field grows to eight here.
  const std::string wide = fio::write_I(value, std::max<int>(7, static_cast<int>(std::to_string(value).size())));
  return rebuilt_line(source.substr(0, source.find('=')), wide, source.substr(source.find('!')));
}

// The "shorten" line with its value: six columns two after the "=" and a
// blank, before the comment.
std::string shorten_line(const std::string& line, const std::string& fallback, float share) {
  const std::string number = fio::write_F(share, 6, 3);
  const auto eq = line.find('=');
  // Searched from the "=" onwards, so an earlier "!" does not count as the start of the comment.
  const auto bang = eq == std::string::npos ? std::string::npos : line.find('!', eq);
  // The number fills eq + 2 to eq + 7, and eq + 8 stays blank before a comment that begins at eq +
  // 9 or later. Without a comment, whatever stands from eq + 9 on is kept.
  if (eq != std::string::npos && (bang == std::string::npos || bang >= eq + 9))
    return put_field(line, eq + 2, number, bang == std::string::npos ? eq + 9 : bang);
  const std::string& source = eq != std::string::npos ? line : fallback;
  const auto e = source.find('='), c = source.find('!', e);
  // A line that had an "=" but no comment is not given the default one.
  return rebuilt_line(source.substr(0, e), " " + number, c == std::string::npos ? std::string() : source.substr(c));
}

}  // namespace

// The first four follow the order of kDimensionLines and the fifth is the "shorten" line. Each
// needs its "=" and "!", since the line builders cut key and comment at those signs.
std::vector<std::string> Default_Dimension_Lines() {
  return {"MaxPOINT  = 70000     ! Maximum number of data points per pattern",
          "MaxREFLX  = 20000     ! Maximum number of reflections",
          "MaxPARAM  =   500     ! Maximum number of free parameters",
          "MaxOVERL  =  2024     ! Maximum number of reflections contributing to a point",
          "shorten   =  0.7      ! Control the size of the window corresponding to the wzdvk program"};
}

Dimension_File_Values Read_Dimension_Values(const std::string& path) {
  Dimension_File_Values v;
  const std::vector<std::string> lines = file_lines(path);
  // Lines that are missing or unreadable leave the initial value of v.Dims in place; unlike
  // Read_Dimensions_File, nothing is written to the screen.
  for (std::size_t k = 0; k < kDimensionLines.size() && k < lines.size(); ++k) {
    int value = 0;
    if (Dimension_Line_Value(lines[k], value)) v.Dims.*kDimensionLines[k].field = value;
  }
  v.Shorten = Shorten_Factor(lines);
  return v;
}

std::vector<std::string> Dimension_File_Lines(const std::vector<std::string>& old, const Dimension_File_Values& v,
                                              bool add_shorten) {
  const std::vector<std::string> defaults = Default_Dimension_Lines();
  std::vector<std::string> lines = old;
  for (std::size_t k = 0; k < kDimensionLines.size(); ++k) {
    // A short file is filled up with default lines, so index k exists before it is rewritten.
    // Lines after the fourth are carried over, apart from the "shorten" line.
    if (k >= lines.size()) lines.push_back(defaults[k]);
    lines[k] = dimension_line(lines[k], defaults[k], v.Dims.*kDimensionLines[k].field);
  }
  // The reader takes the first "shorten" line of the file, the first four included.
  std::size_t s = 0;
  while (s < lines.size() && lines[s].substr(0, 512).find("shorten") == std::string::npos) ++s;
  if (s == lines.size()) {
    // Here the share in v is not stored anywhere, and the caller is not told.
    if (!add_shorten) return lines;
    lines.push_back(defaults[4]);
  }
  // If the first "shorten" is in one of the four dimension lines, it is not rewritten, because the
  // share would replace that line's dimension.
  if (s >= kDimensionLines.size()) lines[s] = shorten_line(lines[s], defaults[4], v.Shorten);
  return lines;
}

// Values are checked, the lines are built in memory and parsed again, and only then is the file
// replaced, so a refusal leaves the old file as it was. Lines come from base when it is given,
// otherwise from the file at path. The reason for a refusal goes to why, which may be null.
bool Write_Dimensions_File(const std::string& path, const Dimension_File_Values& v, std::string* why,
                           const std::vector<std::string>* base, bool add_shorten) {
  auto refuse = [&](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  for (const Dimension_Line& l : kDimensionLines)
    if (v.Dims.*l.field < 1)
      return refuse(text::rtrim(l.name) + " = " + std::to_string(v.Dims.*l.field) +
                    ": the main program needs a value of at least 1");
  if (!std::isfinite(v.Shorten) || v.Shorten <= 0 || v.Shorten >= 1000)
    return refuse("shorten = " + fio::write_G(v.Shorten, 12, 4) + ": the share of the screen must be above 0");
  const std::vector<std::string> lines = Dimension_File_Lines(base ? *base : file_lines(path), v, add_shorten);
  // The main program's readers must take these very values from the lines.
  for (std::size_t k = 0; k < kDimensionLines.size(); ++k) {
    int value = 0;
    // The test uses the parser of the run itself, so a line whose layout or kept text would spoil
    // the number is caught before it is saved.
    if (!Dimension_Line_Value(lines[k], value) || value != v.Dims.*kDimensionLines[k].field)
      return refuse("line " + std::to_string(k + 1) + " of " + path + " would not read back as " +
                    std::to_string(v.Dims.*kDimensionLines[k].field) + ": " + lines[k]);
  }
  const bool has_shorten =
      std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("shorten") != std::string::npos; });
  // The share is written with three decimals, so rounding alone can move it by 0.0005: 0.12345
  // becomes 0.123, a difference of 0.00045. The tolerance lies just above that. With no "shorten"
  // line and none asked for, there is nothing to compare.
  if ((add_shorten || has_shorten) && std::fabs(Shorten_Factor(lines) - v.Shorten) > 6e-4f)
    return refuse("the shorten line of " + path + " would not read back as " + fio::write_F(v.Shorten, 6, 3));
  std::string body;
  for (const std::string& l : lines) body += text::rtrim(l) + "\n";
  return platform::replace_file(path, body, why);
}

// Every call appends to the counted list and adds to the total, so a second call needs
// Deallocate_Run_Arrays before it, or the same arrays are counted twice.
void Allocate_Run_Arrays(Control_File_Model& m) {
  Run_Arrays& a = m.Arrays;
  for (const Array_Size& s : run_array_sizes(m.Dims, m.Npatt)) {
    std::int64_t bytes = 0;
    // Allocation_Failure ends the program, so neither this line nor the handlers below continue
    // with a wrong byte count.
    if (__builtin_mul_overflow(s.elements, s.counted_bytes, &bytes)) Allocation_Failure(m, s.name);
    try {
      allocate_named(a, s.name, s.elements);
    } catch (const std::bad_alloc&) {
      // Memory that cannot be had raises bad_alloc, while a length beyond what a vector can ever
      // hold raises length_error; both are reported under the array's name.
      Allocation_Failure(m, s.name);
    } catch (const std::length_error&) {
      Allocation_Failure(m, s.name);
    }
    // Recorded after the allocation has succeeded, so the total in a failure message covers only
    // the arrays before this one.
    a.counted.emplace_back(s.name, bytes);
    m.Allocated_Memory += bytes;
  }
  a.Allocated = true;
}

void Allocate_Annealing_Arrays(Control_File_Model& m) {
  Run_Arrays& a = m.Arrays;
  for (auto& [name, bytes] : a.counted) {
    if (name != "Y") continue;
    m.Allocated_Memory -= bytes;
    // The entry stays in the list with zero bytes, so that deallocation does not subtract the
    // bytes of Y a second time.
    bytes = 0;
  }
  // Two values per point: MaxPOINT 70000 gives 140000 elements, counted as 560000 bytes.
  const std::int64_t n = 2 * extent(m.Dims.MaxPOINT);
  try {
    allocate(a.Y_SimAnneal, n);
  } catch (const std::exception&) {
    Allocation_Failure(m, "Y_SimAnneal");
  }
  a.counted.emplace_back("Y_SimAnneal", 4 * n);
  m.Allocated_Memory += 4 * n;
}

void Deallocate_Run_Arrays(Control_File_Model& m) {
  // Must run before release_all, which clears the list being read. Memory counted by other code
  // stays in the total.
  for (const auto& entry : m.Arrays.counted) m.Allocated_Memory -= entry.second;
  release_all(m.Arrays);
}

// Does not return. The total is printed before deallocation lowers it, so the message shows what
// was held at the moment of failure.
void Allocation_Failure(Control_File_Model& m, const std::string& name) {
  Write_Screen_Line(m, " => Error allocating " + text::rtrim(name));
  Write_Screen_Line(m, "    Already allocated memory: " + fio::write_I(m.Allocated_Memory, 10) + " bytes");
  Write_Screen_Line(m, "    Deallocation of memory and stop proceeds");
  Deallocate_Run_Arrays(m);
  // std::exit does not destroy local objects, so a stream owned by one could lose its last lines
  // without this flush.
  if (m.Screen) m.Screen->flush();
  std::cout.flush();
  std::exit(1);
}

// Prints the memory total as it stands, so it has to follow the allocation to show what this run
// uses.
void Write_Dimensions_Report(const Control_File_Model& m, std::ostream& out) {
  // The number takes eight columns; the text, with a blank before it, is then brought to the given
  // width, which is why longer texts carry a larger width.
  auto line = [&](const std::string& label, long long value, const std::string& text, std::size_t width) {
    out << label << fio::write_I(value, 8) << text::fit(" " + text, width) << '\n';
  };
  const Run_Dimensions& d = m.Dims;
  out << '\n' << ' ' << std::string(66, '-') << '\n';
  out << " => Number of bytes for floating point variables:" << fio::write_I(4, 2) << '\n';
  out << " => Dimensions of dynamic allocated arrays in this run of Zandrovi:" << '\n';
  out << ' ' << std::string(66, '-') << '\n' << '\n';
  out << " => Total approximate array memory (dynamic + static): " << fio::write_I(m.Allocated_Memory, 9)
      << " bytes" << '\n'
      << '\n';
  line("    MaxPOINT= ", d.MaxPOINT, "Max.num. of points(+int. Inten.)/diffraction pattern", 60);
  line("    MaxREFLT= ", d.MaxREFLX, "Max.num. of reflections/diffraction pattern", 59);
  line("    MaxPARAM= ", d.MaxPARAM, "Max.num. of refinable parameters", 59);
  line("    MaxOVERL= ", d.MaxOVERL, "Max.num. of overlapping reflections", 59);
  out << '\n' << ' ' << std::string(58, '-') << '\n';
  out << " => Number of bytes for floating point arrays:" << fio::write_I(4, 2) << '\n';
  out << " => Dimensions of fixed arrays in this release of Zandrovi:" << '\n';
  out << ' ' << std::string(58, '-') << '\n' << '\n';
  struct Fixed {
    const char* label;
    int value;
    const char* text;
    std::size_t width;
  };
  // These limits are constants built into the program, unlike the four above, which the dimensions
  // file can change.
  static const Fixed fixed[] = {
      {"    NPATT   = ", NPATT, "Max.num. of powder diffraction patterns", 60},
      {"    NATS    = ", NATS, "Max.num. of atoms (all kind) in asymmetric unit", 60},
      {"    MPAR    = ", MPAR, "Max.num. of non atomic parameters/phase", 60},
      {"    IEXCL   = ", IEXCL, "Max.num. of excluded regions", 60},
      {"    IBACP   = ", IBACP, "Max.num. of background points for interpolation", 60},
      {"    NPHT    = ", NPHT, "Max.num. of phases", 60},
      {"    NMAGM   = ", NMAGM, "Max.num. of rotation-matrices sets for magnetic structure", 60},
      {"    NBASIS  = ", NBASIS, "Max.num. of basis functions associated to a single atom", 60},
      {"    NIREPS  = ", NIREPS, "Max.num. of irreducible representations to be combined", 60},
      {"    N_EQ    = ", N_EQ, "Max.num. of user-supplied symmetry operators/propagation vectors", 65},
      {"    NGL     = ", NGL, "Max.num. of global parameters/diffraction pattern", 60},
      {"    N_LINC  = ", N_LINC, "Max.num. of global linear restraints", 61},
      {"    NAT_P   = ", NAT_P, "Max.num. of atomic parameters per atom", 60},
      {"    NCONST  = ", NCONST, "Max.num. of slack constraints per phase", 60},
      {"    N_SPE   = ", N_SPE, "Max.num. of different chemical species", 60},
      {"    N_FORM  = ", N_FORM, "Max.num. of scattering factor values in a table", 60},
      {"    NPR     = ", NPR, "Max.num. of points defining a numerical profile", 60},
      {"    INPR    = ", INPR, "Max.num. of different numerical peak shapes", 60},
      {"    NPRC    = ", NPRC, "Max.num. of terms in the table for correcting intensities", 60},
      {"    NSOL    = ", NSOL, "Max.num. of solutions to be stored in Montecarlo searchs", 60},
  };
  for (const Fixed& f : fixed) line(f.label, f.value, f.text, f.width);
}

}  // namespace Run_Model
