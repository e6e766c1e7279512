// Step 3 of a run: the input checks, the atom file, the reflection file in
// the layout of the "form" line, the window of sin(theta)/lambda and the grid.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "viewers/density-engine/quendal.h"

namespace Quendal {

namespace SU = TELK_String_Utilities;
namespace CS = TELK_Crystallographic_Symmetry;
namespace RU = TELK_Reflections_Utilities;

namespace {

// Capacity of the two arrays that GETNUM fills for one line.
constexpr int Max_Numbers = 40;

// Fills r and i with the numbers of a text, as reals and as integers, and returns their count.
// After a failure the result is 0 or less, so a caller's test for a minimum count also catches
// unreadable text.
int numbers_of(const std::string& text, std::array<float, Max_Numbers>& r, std::array<int, Max_Numbers>& i) {
  int n = 0;
  SU::GETNUM(text, r, i, n);
  return SU::Err_String ? std::min(n, 0) : n;
}

// Words are split at blanks only, so tabs become blanks; the "\r" of files with two-character line
// ends is dropped.
std::string clean(std::string line) {
  std::replace(line.begin(), line.end(), '\t', ' ');
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string where(const std::string& file, long n) { return " (" + file + ", line " + std::to_string(n) + ")"; }

// Replaces the whole atom list by the atoms of the file, one to a line: a label, then at least
// three numbers. The first bad line ends the reading with its line number.
void read_atom_file(Engine_State& E) {
  E.Atoms.Atoms.clear();
  E.Atoms.Natoms = 0;
  std::ifstream in(E.AtomFile);
  if (!in) return Engine_Error(E, "Reading the Atom File..." + where(E.AtomFile, 0));
  std::string line;
  long n = 0;
  while (std::getline(in, line)) {
    ++n;
    line = text::strip(clean(line));
    const auto b = line.find(' ');
    const std::string label = line.substr(0, b);
    const std::string rest = b == std::string::npos ? std::string() : line.substr(b);
    std::array<float, Max_Numbers> r{};
    std::array<int, Max_Numbers> iv{};
    // A first word that reads as a number means that the label is missing and the line starts with
    // its coordinates.
    if (!label.empty() && numbers_of(label, r, iv) > 0)
      return Engine_Error(E, "Name of the atom not found" + where(E.AtomFile, n));
    const int k = numbers_of(rest, r, iv);
    if (k < 3) return Engine_Error(E, "In coordinates of the atom" + where(E.AtomFile, n));
    // Too many atoms is no error: the surplus is left out, but its lines are still checked and
    // each one gives the message.
    if (E.Atoms.Natoms >= Max_Engine_Atoms) {
      Engine_Info(E, "You have exceeded the maximum number of atoms");
      continue;
    }
    TELK_Atoms::Atom_Type a;
    a.Label = label.substr(0, 10);
    TELK_Scattering_Chemical_Tables::Get_Chem_Symbol(a.Label, a.Chem_Symbol);
    a.Active = true;
    a.Coord = {r[0], r[1], r[2]};
    a.Occ = k == 4 ? r[3] : 0.0f;
    E.Atoms.Atoms.push_back(a);
    E.Atoms.Natoms = static_cast<int>(E.Atoms.Atoms.size());
  }
  if (in.bad()) return Engine_Error(E, "Reading the Atom File..." + where(E.AtomFile, n + 1));
  // Reached only when the file was read to its end; the caller then works out the sites of the
  // atoms.
  E.AtomsGiven = 1;
}

// Columns count from 1, so column 4 is r[3]. A column that is not set (0) or lies beyond the
// numbers of the line gives 0.
float column(int col, int n, const std::array<float, Max_Numbers>& r) {
  return col >= 1 && col <= n ? r[static_cast<std::size_t>(col - 1)] : 0.0f;
}

int icolumn(int col, int n, const std::array<int, Max_Numbers>& i) {
  return col >= 1 && col <= n ? i[static_cast<std::size_t>(col - 1)] : 0;
}

// Takes one reflection from each line by the column numbers in the state. Reading ends at the end
// of the file, at the indices 0 0 0, at a later "Phase" heading or at the size limit.
void read_reflection_file(Engine_State& E) {
  std::ifstream in(E.ReflectionFile);
  if (!in) return Engine_Error(E, "In the Reflections File" + where(E.ReflectionFile, 0));
  std::string line;
  long n = 0;
  int counted = 0, short_lines = 0;
  while (std::getline(in, line)) {
    ++n;
    line = clean(line);
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    ++counted;
    // A "Phase" heading is tolerated among the first five counted lines, where it can head the
    // table; from the sixth on it ends the list.
    if (counted >= 6 && line.find("Phase") != std::string::npos) break;
    std::array<float, Max_Numbers> r{};
    std::array<int, Max_Numbers> iv{};
    const int k = numbers_of(line, r, iv);
    if (k < 5) {
      // Three lines with fewer than five numbers are passed over, wherever they stand in the file;
      // the fourth is an error.
      if (++short_lines > 3) return Engine_Error(E, "In the Reflections File..." + where(E.ReflectionFile, n));
      continue;
    }
    Reflection_Record f;
    f.H = icolumn(E.ColH, k, iv);
    f.K = icolumn(E.ColK, k, iv);
    f.L = icolumn(E.ColL, k, iv);
    if (f.H == 0 && f.K == 0 && f.L == 0) break;
    f.Fo = column(E.ColFo, k, r);
    f.Fc = column(E.ColFc, k, r);
    f.Sigma = column(E.ColSigma, k, r);
    float phase = column(E.ColPhase, k, r);
    f.A = column(E.ColA, k, r);
    f.B = column(E.ColB, k, r);
    // Amplitude and phase come from A and B only when they have no column of their own: A = 3 and
    // B = 4 give Fc = 5 and a phase of about 53.13 degrees.
    if (E.ColFc == 0 && (f.A != 0.0f || f.B != 0.0f)) f.Fc = std::sqrt(f.A * f.A + f.B * f.B);
    if (E.ColPhase == 0 && (f.A != 0.0f || f.B != 0.0f))
      phase = static_cast<float>(std::atan2(static_cast<double>(f.B), static_cast<double>(f.A)) * 180.0 / M_PI);
    if (E.SignedFo) {
      // The sign of Fo becomes the phase and replaces one read above: -12.5 is stored as Fo = Fc =
      // 12.5 with a phase of 180.
      phase = f.Fo < 0.0f ? 180.0f : 0.0f;
      f.Fo = std::fabs(f.Fo);
      f.Fc = f.Fo;
    }
    if (E.ReflectionCount >= Max_Reflections) {
      Engine_Info(E, "You have more than " + std::to_string(Max_Reflections) + " reflections");
      break;
    }
    f.S = RU::Hs_I({f.H, f.K, f.L}, E.Cell);
    f.Mult = RU::Hkl_MultI({f.H, f.K, f.L}, E.SpaceGroup, false);
    f.Weight = 1.0f;
    // Brings the phase into 0 to 360: -90 becomes 3510 and then 270. Below -3600 the remainder is
    // still negative, which the next line corrects.
    f.Phase = std::fmod(phase + 3600.0f, 360.0f);
    if (f.Phase < 0.0f) f.Phase += 360.0f;
    E.Reflections.push_back(f);
    E.ReflectionCount = static_cast<int>(E.Reflections.size());
  }
  if (in.bad()) Engine_Error(E, "In the Reflections File" + where(E.ReflectionFile, n + 1));
}

void index_limits_and_window(Engine_State& E) {
  E.Hmin = E.Kmin = E.Lmin = 0;
  E.Hmax = E.Kmax = E.Lmax = 0;
  // The extreme start values give way to the first reflection; with no reflections they remain and
  // the window is empty.
  float smin = std::numeric_limits<float>::max(), smax = -std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < E.Reflections.size(); ++i) {
    const auto& f = E.Reflections[i];
    // The first reflection sets the limits, so that a 0 which is no index of the data does not
    // widen them.
    if (i == 0) {
      E.Hmin = E.Hmax = f.H;
      E.Kmin = E.Kmax = f.K;
      E.Lmin = E.Lmax = f.L;
    }
    E.Hmin = std::min(E.Hmin, f.H);
    E.Hmax = std::max(E.Hmax, f.H);
    E.Kmin = std::min(E.Kmin, f.K);
    E.Kmax = std::max(E.Kmax, f.K);
    E.Lmin = std::min(E.Lmin, f.L);
    E.Lmax = std::max(E.Lmax, f.L);
    smin = std::min(smin, f.S);
    smax = std::max(smax, f.S);
  }
  if (!E.LimitsGiven) {
    E.Smin = smin;
    E.Smax = smax;
  } else {
    // Given limits can only narrow the range of the data. Without a given Smax the highest value
    // of the data is used.
    E.Smin = std::max(E.Smin, smin);
    E.Smax = E.SmaxGiven ? std::min(E.Smax, smax) : smax;
  }
}

}  // namespace

// Rounds up to a power of two, at least 8: 50 gives 64, and 64 stays. Sizes above 2^20 are
// returned unchanged, which also keeps the doubling far from overflow.
int Power_Of_Two_Size(int n) {
  if (n < 8) return 8;
  if (n > (1 << 20)) return n;
  int p = 8;
  while (p < n) p *= 2;
  return p;
}

// Needs the index limits of index_limits_and_window and the cell. Each axis must have more than
// twice as many points as its largest index.
void Choose_Grid(Engine_State& E) {
  const std::array<int, 3> m{std::max(std::abs(E.Hmin), E.Hmax), std::max(std::abs(E.Kmin), E.Kmax),
                             std::max(std::abs(E.Lmin), E.Lmax)};
  std::array<int, 3> automatic{};
  for (int a = 0; a < 3; ++a) {
    // About four points per unit of cell length: 10.3 gives 41. With a largest index of 35 that is
    // too few, so 71 is taken and rounded up to 128.
    int n = static_cast<int>(4.0f * E.Cell.Cell_Len[a] + 0.5f);
    if (n <= 2 * m[a]) n = 2 * m[a] + 1;
    automatic[a] = Power_Of_Two_Size(n);
  }
  std::array<int*, 3> g{&E.NX, &E.NY, &E.NZ};
  bool use_auto = !E.GridGiven;
  if (E.GridGiven) {
    for (int a = 0; a < 3; ++a)
      if (2 * m[a] >= *g[a]) use_auto = true;
    if (use_auto) Engine_Info(E, "Modifying your Grid dimensions: Grid > 2 H max");
  }
  // One axis that is too small turns all three to the automatic sizes. Sizes from the user are
  // rounded up as well.
  for (int a = 0; a < 3; ++a) *g[a] = use_auto ? automatic[a] : Power_Of_Two_Size(*g[a]);
}

void Read_Reflections_And_Atoms(Engine_State& E) {
  E.ErrorFlag = false;
  if (!E.CellGiven) return Engine_Error(E, "You must provide cell parameters");
  if (!E.SpaceGroupGiven) return Engine_Error(E, "You must provide the symbol of the Space Group");
  // FilesGiven is 1 for reflections, 2 for atoms and 3 for both.
  if ((E.FilesGiven == 2 || E.FilesGiven == 3) && E.AtomOpened) {
    read_atom_file(E);
    if (E.ErrorFlag) return;
  }
  if (E.AtomsGiven)
    for (auto& a : E.Atoms.Atoms) {
      // The multiplicity and occupancy worked out from the site replace those set while the atoms
      // were read.
      a.Mult = CS::Get_Multip_Pos(a.Coord, E.SpaceGroup);
      a.Occ = CS::Get_Occ_Site(a.Coord, E.SpaceGroup);
    }
  if (!E.SynthesisGiven) return Engine_Error(E, "You need give the type of Fourier synthesis");
  // An imported density needs no reflections, so neither the window nor the grid is chosen here.
  if (E.MemDensity) return;
  if (E.FilesGiven != 1 && E.FilesGiven != 3) return Engine_Error(E, "You must provide a Reflections File");
  E.ReflectionCount = 0;
  E.Reflections.clear();
  if (!E.FormGiven) {
    E.ColH = 1, E.ColK = 2, E.ColL = 3, E.ColFo = 4, E.ColFc = 5, E.ColPhase = 6;
    E.ColSigma = E.ColA = E.ColB = 0;
  }
  if (E.ColH == 0 || E.ColK == 0 || E.ColL == 0) return Engine_Error(E, "No defined HKL-index");
  read_reflection_file(E);
  const bool failed = E.ErrorFlag;
  // Window and grid are also set after a failed read, from the reflections read so far; the
  // failure is still what the caller sees.
  index_limits_and_window(E);
  Choose_Grid(E);
  E.ErrorFlag = failed;
}

}  // namespace Quendal
