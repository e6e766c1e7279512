// The instruction lines of a .tkr input: each line is left-adjusted and
// matched on its upper-case copy against the keywords in a fixed order.
#include <string>
#include <string_view>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/bond-valence/tesvalor.h"

namespace Tesvalor {
namespace {

// A line shorter than the key does not match, so an empty line falls through every keyword test.
bool starts(const std::string& u, std::string_view key) { return u.compare(0, key.size(), key) == 0; }

// Columns count from 1 on the left-adjusted line: column 5 of "DMAX 3.2" is the blank after the
// keyword, and a line that ends earlier gives empty text.
std::string from_column(const std::string& s, std::size_t col) { return col <= s.size() ? s.substr(col - 1) : ""; }

std::string after_first_blank(const std::string& s) {
  const auto p = s.find(' ');
  return p == std::string::npos ? "" : s.substr(p + 1);
}

// Reads into locals first, so a failed read leaves a and b as they were; the callers then put back
// the defaults of both values.
bool read_two(const std::string& text, float& a, float& b) {
  float x = 0, y = 0;
  if (fortran_io::read_list(text, {&x, &y}).status != 0) return false;
  a = x;
  b = y;
  return true;
}

// Charge after "+" or from "-" on; false when there is no readable one.
bool ion_charge(const std::string& species, float& q) {
  const auto plus = species.find('+');
  const auto minus = species.find('-');
  std::string rest;
  // The plus sign is dropped but the minus stays as the sign of the number: "LI+1" gives 1 and
  // "O-2" gives -2. A bare "LI+" leaves nothing to read and is refused.
  if (plus != std::string::npos)
    rest = species.substr(plus + 1);
  else if (minus != std::string::npos)
    rest = species.substr(minus);
  else
    return false;
  float v = 0;
  if (text::strip(rest).empty() || fortran_io::read_list(rest, {&v}).status != 0) return false;
  q = v;
  return true;
}

// A MAP or BVEL line; an unusable one adds its message and sets nothing.
void map_line(Settings& s, const std::string& line, const std::string& u, int line_no, const std::string& source,
              bool bvel) {
  // Column 5 suits both keywords: it follows the blank of "MAP " and the last letter of "BVEL".
  const std::string args = from_column(u, 5);
  int na = 0, nb = 0, nc = 0;
  std::string sp;
  float rcut = 0, delta = s.delta;
  // Delta is optional, so six values are tried first and then five. When both reads fail, the
  // blank species set here makes the line end in the "no test species" message.
  if (fortran_io::read_list(args, {&na, &nb, &nc, &sp, &rcut, &delta}).status != 0) {
    // The failed read may have changed delta, so the value in force before this line is restored.
    delta = s.delta;
    if (fortran_io::read_list(args, {&na, &nb, &nc, &sp, &rcut}).status != 0) {
      sp = "    ";
      rcut = 4.0f;
      na = nb = nc = 32;
    }
  }
  sp = text::upper(text::fit(sp, 4));
  float q = 0;
  std::string why;
  if (na < 1 || nb < 1 || nc < 1)
    why = "the grid divisions must be at least 1";
  else if (!(rcut > 0.0f))
    why = "the distance cutoff must be positive";
  else if (text::strip(sp).empty())
    why = "no test species";
  else if (!ion_charge(sp, q))
    why = "the test species " + text::strip(sp) + " carries no charge (write it as Li+1 or O-2)";
  if (!why.empty()) {
    s.errors.push_back(source + ", line " + std::to_string(line_no) + " (" + text::strip(line) + "): " + why);
    return;
  }
  // Reached after every check has passed, so a refused line leaves the settings alone. MAP and
  // BVEL share these fields, and the later good line wins.
  s.na = na;
  s.nb = nb;
  s.nc = nc;
  s.species = sp;
  s.rcut = rcut;
  s.delta = delta;
  s.ion_charge = q;
  std::string symbol;
  TELK_Scattering_Chemical_Tables::Get_Chem_Symbol(sp, symbol);
  s.ion_symbol = text::upper(symbol);
  (bvel ? s.bvel_map : s.bvs_map) = true;
}

}  // namespace

Settings Scan_Instructions(const std::vector<std::string>& lines, const std::string& source) {
  Settings s;
  int line_no = 0;
  for (const std::string& raw : lines) {
    ++line_no;
    const std::string line = text::rtrim(text::ltrim(raw));
    const std::string u = text::upper(line);
    // Order matters where one keyword begins another: BVELPAR has to be tested before BVEL, or its
    // parameter lines would be taken as map requests.
    if (starts(u, "TITL")) {
      s.title = from_column(u, 6);
    } else if (starts(u, "BVPAR")) {
      s.bv_lines.push_back(text::fit(after_first_blank(u), 80));
    } else if (starts(u, "YKVX_CMD")) {
      s.vesta_lines.push_back(text::fit(after_first_blank(line), 80));
    } else if (starts(u, "BVELPAR")) {
      s.bvel_lines.push_back(text::fit(after_first_blank(u), 80));
    } else if (starts(u, "DMAX")) {
      if (!read_two(from_column(u, 5), s.dmax, s.dangl)) {
        s.dmax = 3.2f;
        s.dangl = 0.0f;
      }
    } else if (starts(u, "RESTDA")) {
      if (!read_two(from_column(u, 7), s.rdmax, s.ramin)) {
        s.rdmax = 2.5f;
        s.ramin = 45.0f;
      }
    } else {
      // No else follows here: a RESTR_FILE line also begins with RESTR and so switches the
      // restraints on below. The name comes from the line as typed to keep its case.
      if (starts(u, "RESTR_FILE")) s.restraints_file = text::strip(after_first_blank(line));
      if (starts(u, "SOFTBVS")) {
        s.softbvs = true;
      } else if (starts(u, "TOL")) {
        float t = 0;
        s.tol = (fortran_io::read_list(from_column(u, 4), {&t}).status == 0 && t >= 0.001f) ? t : 30.0f;
      } else {
        if (starts(u, "DISTAN")) s.distance = true;
        if (starts(u, "RESTR")) s.restraints = true;
        if (starts(u, "OUTMAP")) {
          s.outmap = true;
          if (u.find("TNDM") != std::string::npos) s.map_format = true;
        }
        if (starts(u, "MAP ") || starts(u, "BVEL"))
          map_line(s, line, u, line_no, source, starts(u, "BVEL"));
        else if (starts(u, "VDIST"))
          s.vdist = true;
      }
    }
  }
  // One unusable map line cancels both maps, even when the other request was good.
  if (!s.errors.empty()) s.bvs_map = s.bvel_map = false;
  return s;
}

}  // namespace Tesvalor
