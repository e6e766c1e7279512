// Cell, wavelength and space group from the marked lines of a control file.
#include <fstream>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "plot-classic/readers/control_file.h"

namespace cardomex {

namespace {

namespace PF = TELK_Pattern_Files;

// Lines are added after those already in the vector; false only when the file does not open, so an
// empty file gives true and no lines.
bool lines_of(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(trim(path), std::ios::binary);
  if (!in) return false;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // A marker that runs past column 256 is cut here and is not found later.
    if (l.size() > 256) l.resize(256);
    lines.push_back(std::move(l));
  }
  return true;
}

// Index of the first line holding the marker; lines.size() when none.
std::size_t find_marker(const std::vector<std::string>& lines, const std::string& marker, bool any_case) {
  const std::string m = any_case ? u_case(marker) : marker;
  for (std::size_t k = 0; k < lines.size(); ++k)
    if ((any_case ? u_case(lines[k]) : lines[k]).find(m) != std::string::npos) return k;
  return lines.size();
}

}  // namespace

// The file is read afresh at each call, then one branch runs, chosen by how the keyword begins, in
// either case; any other keyword changes nothing.
void read_pcr_file(Cardomex& c, const std::string& file_name, const std::string& keyword) {
  std::vector<std::string> lines;
  if (!lines_of(file_name, lines)) return;
  const std::string k = u_case(keyword);
  if (k.rfind("CELL", 0) == 0) {
    const std::size_t at = find_marker(lines, "!     a          b         c        alpha      beta       gamma", false);
    if (at < lines.size()) {
      // six reals, which may run over the following lines
      float v[6];
      int got = 0;
      for (std::size_t j = at + 1; j < lines.size() && got < 6; ++j) {
        bool bad = false;
        // Each line fills the slots still free: with four reals on the first line, the next is
        // read into v[4] and v[5].
        const int n = PF::scan::read_reals(lines[j], std::span<float>(v + got, 6 - got), &bad);
        got += n;
        if (bad) break;
      }
      // Copied only when all six are there, so a partial cell never mixes with the old one.
      if (got == 6) std::copy(v, v + 6, c.cell_parameters.begin());
    }
    // Done even when no new cell was read: hkl_cell then takes the cell already held.
    c.hkl_cell = c.cell_parameters;
  } else if (k.rfind("WAVE", 0) == 0) {
    // the main program writes "! Lambda1": the marker is found in either case
    const std::size_t at = find_marker(lines, "! lambda1", true);
    float w = 0;
    // With no marker `at` is lines.size(), so this one test covers both a missing marker and one
    // on the last line.
    if (at + 1 < lines.size() && PF::scan::read_reals(lines[at + 1], std::span<float>(&w, 1)) == 1)
      c.gen_wavelength = w;
  } else if (k.rfind("SPACE_GROUP", 0) == 0) {
    const std::size_t at = find_marker(lines, "<--Space group symbol", false);
    if (at >= lines.size()) return;
    std::string symbol = lines[at].substr(0, lines[at].find("<--Space group symbol"));
    // Leading blanks count among the 20 columns, as the cut comes before the trim.
    symbol = trim(symbol.substr(0, 20));
    if (symbol.empty()) return;
    TELK_Crystallographic_Symmetry::Set_SpaceGroup(symbol, c.gen_spacegroup);
    c.gen_spg_symbol = symbol;
    // Must follow Set_SpaceGroup, which is given the group this number is read from.
    c.gen_spg_number = c.gen_spacegroup.Spg_Num;
  }
}

}  // namespace cardomex
