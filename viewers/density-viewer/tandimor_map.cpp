// The binary density map read into the map state, and the map on the
// current limits.  Every count read from the file is checked against the
// bytes that are left before anything is sized by it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "viewers/density-viewer/tandimor_core.h"
#include "lib/maths/strings/text_helpers.h"

namespace Tandimor {

namespace {

// Reads fixed-size fields from a byte string, each reader returning false when too few bytes are
// left. It holds a reference to the string, which must outlive it.
struct Stream {
  const std::string& b;
  std::istringstream in;
  explicit Stream(const std::string& bytes) : b(bytes), in(bytes, std::ios::binary) {}
  std::size_t left() {
    // A failed stream reports a negative position; counting that as nothing left makes the
    // following field reads fail as well.
    const auto p = in.tellg();
    return p < 0 ? 0 : b.size() - static_cast<std::size_t>(p);
  }
  bool text(std::size_t n, std::string& s) {
    if (left() < n) return false;
    s.assign(n, ' ');
    in.read(s.data(), static_cast<std::streamsize>(n));
    // The trim shortens only the result; the full n bytes are consumed, so the next field starts
    // in the right place.
    s = text::rtrim(s);
    return true;
  }
  bool i4(int& v) {
    if (left() < 4) return false;
    unsigned char c[4];
    in.read(reinterpret_cast<char*>(c), 4);
    // The lowest byte comes first, whatever the order of the host: bytes 44, 1, 0, 0 give 44 + 256
    // = 300.
    v = static_cast<int>(static_cast<std::uint32_t>(c[0]) | static_cast<std::uint32_t>(c[1]) << 8 |
                         static_cast<std::uint32_t>(c[2]) << 16 | static_cast<std::uint32_t>(c[3]) << 24);
    return true;
  }
  bool r4(float& v) {
    int u = 0;
    if (!i4(u)) return false;
    // The four bytes are the bit pattern of the float, so they are copied and not converted as a
    // number.
    std::memcpy(&v, &u, 4);
    return true;
  }
  template <std::size_t N>
  bool r4(std::array<float, N>& a) {
    // On a short read the elements before the gap are already overwritten.
    for (float& x : a)
      if (!r4(x)) return false;
    return true;
  }
  template <std::size_t N>
  bool i4(std::array<int, N>& a) {
    for (int& x : a)
      if (!i4(x)) return false;
    return true;
  }
  // The count of an atom list, checked against the bytes left, then the list.
  bool atoms(TELK_Atoms::Atom_List_Type& A) {
    const auto here = in.tellg();
    int n = 0;
    if (!i4(n)) return false;
    if (n > 0 && static_cast<std::uint64_t>(n) * TELK_Atoms::Bin_Atom_Size > left()) return false;
    // The count was only peeked at; the list reader starts from the count itself, so the position
    // goes back to it.
    in.seekg(here);
    bool ok = false;
    TELK_Atoms::Read_Bin_Atom_List(A, in, ok);
    return ok;
  }
};

const char* const Read_Error = "Error reading the binary file...";

// Returns false in every case, so a reader can set the message and leave in one statement.
bool fail(std::string& message, const std::string& what) {
  message = Read_Error + what;
  return false;
}

}  // namespace

// Indices start at 1 and i runs fastest: with 10 divisions along the first axis, D(3, 2, 1) is
// element 2 + 10 = 12. There is no range check or wrap, so callers pass 1 to n.
float Map_State::D(int i, int j, int k) const {
  const auto& n = Grid_Divisions;
  return Density_Map[static_cast<std::size_t>(i - 1) +
                     static_cast<std::size_t>(n[0]) *
                         (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(n[1]) * static_cast<std::size_t>(k - 1))];
}

// Each axis has one node more than in D, as both ends of the limits are stored. With 10 divisions
// L(3, 2, 1) is therefore element 2 + 11 = 13.
float Map_State::L(int i, int j, int k) const {
  const std::size_t m1 = static_cast<std::size_t>(Grid_Divisions[0]) + 1, m2 = static_cast<std::size_t>(Grid_Divisions[1]) + 1;
  return Limits_Map[static_cast<std::size_t>(i - 1) + m1 * (static_cast<std::size_t>(j - 1) + m2 * static_cast<std::size_t>(k - 1))];
}

// Takes the fields strictly in file order, since each starts where the last one ended. M is filled
// as it goes, so after a false return it may hold a mixture of new and earlier values.
bool Read_Binary_Map_Bytes(const std::string& bytes, Map_State& M, std::string& message) {
  Stream s(bytes);
  // Make_Limits_Map only ever raises these flags, so they are lowered here for each new map.
  M.Oblique_Section = {false, false, false};
  if (!s.text(80, M.Map_Title)) return fail(message, "(Title)");
  if (!s.text(5, M.Map_Version)) {
    message = "Version of Quendal-Tandimor NOT FOUND in the binary file";
    return false;
  }
  bool ok = false;
  TELK_Crystal_Metrics::Read_Bin_Crystal_Cell(M.Cell, s.in, ok);
  if (!ok) return fail(message, "(Cell...)");
  TELK_Crystallographic_Symmetry::Read_Bin_SpaceGroup(M.SpaceGroup, s.in, ok);
  if (!ok) return fail(message, "(Symmetry...)");
  if (!s.atoms(M.Atoms)) return fail(message, "(Number of Atoms ...)");
  std::array<std::string*, 4> names{&M.Input_File, &M.Binary_File, &M.Reflection_File, &M.Atoms_File};
  for (std::string* n : names)
    if (!s.text(150, *n)) return fail(message, "(Files...)");
  if (!s.i4(M.Column_Positions) || !s.i4(M.List_Code) || !s.r4(M.Distance_Limits)) return fail(message, "(Files...)");
  if (!s.r4(M.F000_Values) || !s.i4(M.Fourier_Type) || !s.r4(M.S_Range) || !s.r4(M.Sigma_Cut) || !s.i4(M.Peak_Count))
    return fail(message, "(Variables...)");
  if (!s.i4(M.Grid_Divisions) || !s.r4(M.Map_Min) || !s.r4(M.Map_Max) || !s.r4(M.Map_Limits) || !s.r4(M.Grid_Steps))
    return fail(message, "(Grid size of FFT...)");
  if (!s.r4(M.Map_Mean) || !s.r4(M.Map_Sigma)) return fail(message, "(Statistics...)");
  const auto& n = M.Grid_Divisions;
  if (n[0] < 1 || n[1] < 1 || n[2] < 1) return fail(message, "(Grid size of FFT...): a size is below 1");
  const std::uint64_t points = static_cast<std::uint64_t>(n[0]) * static_cast<std::uint64_t>(n[1]) * static_cast<std::uint64_t>(n[2]);
  if (points * 4 > s.left()) return fail(message, "(Density Map...)");
  try {
    M.Density_Map.assign(points, 0.0f);
    M.Limits_Map.assign(static_cast<std::size_t>(n[0] + 1) * static_cast<std::size_t>(n[1] + 1) *
                            static_cast<std::size_t>(n[2] + 1),
                        0.0f);
  } catch (const std::exception&) {
    // Both maps are emptied together, so a failed allocation does not leave one sized without the
    // other.
    M.Density_Map.clear();
    M.Limits_Map.clear();
    return fail(message, "(Density Map...): not enough memory");
  }
  for (float& v : M.Density_Map) s.r4(v);
  // Needs the density, limits, steps and cell read above. It also replaces the Map_Min and Map_Max
  // taken from the file with those of the current limits.
  Make_Limits_Map(M);
  // With peaks present a second list follows the density and is read into the same Atoms as the
  // first.
  if (M.Peak_Count >= 1 && !s.atoms(M.Atoms)) return fail(message, "( Peaks data...)");
  return true;
}

// Loads the whole file into memory for Read_Binary_Map_Bytes and adds the file name to any message
// from it.
bool Read_Binary_Map_File(const std::string& file, Map_State& M, std::string& message) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    message = "Error opening the binary file: " + file;
    return false;
  }
  std::stringstream b;
  b << in.rdbuf();
  if (!Read_Binary_Map_Bytes(b.str(), M, message)) {
    message += " (" + file + ")";
    return false;
  }
  return true;
}

// ---- Map on the current limits -----------------------------------------------------------------

namespace {

constexpr float Tol = 1e-4f;

// Node index c (1-based) of the cell holding t on an axis of n intervals, and
// the fraction inside it.
void cell_of(float t, int n, int& c_used, int& c_next, float& f) {
  // Values within Tol of 0 or 1 snap to the edge, so rounding in the steps cannot push them into a
  // cell at the far side. Others are shifted by one period at most: 1.25 becomes 0.25.
  if (std::fabs(t) <= Tol)
    t = 0.0f;
  else if (std::fabs(t - 1.0f) <= Tol)
    t = 1.0f;
  else {
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
  }
  const float step = 1.0f / static_cast<float>(n);
  int c = 1;
  while (true) {
    const float lo = static_cast<float>(c - 1) / static_cast<float>(n), hi = static_cast<float>(c) / static_cast<float>(n);
    // A cell owns its upper edge. With n = 4, t = 0.3 falls in cell 2 with fraction 0.2, while t =
    // 0.5 also stops at cell 2, with fraction 1, which gives node 3 its full weight.
    if (std::fabs(lo - t) <= Tol || (t > lo && t <= hi)) break;
    if (c + 1 > n) {
      c = n + 1;
      break;
    }
    ++c;
  }
  // The map is periodic, so the node after n is node 1 again.
  c_used = c <= n ? c : 1;
  c_next = c < n ? c + 1 : 1;
  f = (t - static_cast<float>(c_used - 1) / static_cast<float>(n)) / step;
  if (std::fabs(f) <= Tol) f = 0.0f;
  // When no cell matched, the point is taken as node 1 itself, with no share of its neighbour.
  if (c == n + 1) f = 0.0f;
}

}  // namespace

// Fills Limits_Map with n + 1 nodes per axis over Map_Limits, then updates the extremes and the
// oblique flags. Limits of 0 to 1 on all axes copy grid values directly; other limits interpolate
// between the eight surrounding nodes.
void Make_Limits_Map(Map_State& M) {
  const auto& n = M.Grid_Divisions;
  const auto& lim = M.Map_Limits;
  const bool whole = std::fabs(lim[0]) <= Tol && std::fabs(lim[1] - 1.0f) <= Tol && std::fabs(lim[2]) <= Tol &&
                     std::fabs(lim[3] - 1.0f) <= Tol && std::fabs(lim[4]) <= Tol && std::fabs(lim[5] - 1.0f) <= Tol;
  const int m1 = n[0] + 1, m2 = n[1] + 1, m3 = n[2] + 1;
  // The extremes start reversed so that the first value replaces both; they stay reversed if the
  // size test below fails.
  float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
  if (n[0] >= 1 && n[1] >= 1 && n[2] >= 1 && M.Density_Map.size() == static_cast<std::size_t>(n[0]) * n[1] * n[2]) {
    M.Limits_Map.resize(static_cast<std::size_t>(m1) * m2 * m3);
    // Cell and fraction depend on one axis at a time, so they are found once per axis node and not
    // again for each point of the volume.
    std::vector<std::array<int, 2>> ix[3];
    std::vector<float> fx[3];
    const std::array<float, 3> start{lim[0], lim[2], lim[4]};
    for (int a = 0; a < 3; ++a)
      for (int i = 1; i <= n[a] + 1; ++i) {
        int c = 1, nx = 1;
        float f = 0.0f;
        if (whole) {
          // The closing node repeats the first: for n = 4 the indices are 1, 2, 3, 4, 1.
          c = i <= n[a] ? i : 1;
        } else {
          cell_of(start[a] + static_cast<float>(i - 1) * M.Grid_Steps[a], n[a], c, nx, f);
        }
        ix[a].push_back({c, nx});
        fx[a].push_back(f);
      }
    std::size_t p = 0;
    // The first axis runs innermost to match the index formula in L.
    for (int k = 0; k < m3; ++k)
      for (int j = 0; j < m2; ++j)
        for (int i = 0; i < m1; ++i, ++p) {
          float v = 0.0f;
          const auto [cx, nx] = ix[0][static_cast<std::size_t>(i)];
          const auto [cy, ny] = ix[1][static_cast<std::size_t>(j)];
          const auto [cz, nz] = ix[2][static_cast<std::size_t>(k)];
          if (whole) {
            v = M.D(cx, cy, cz);
          } else {
            const float f1 = fx[0][static_cast<std::size_t>(i)], f2 = fx[1][static_cast<std::size_t>(j)],
                        f3 = fx[2][static_cast<std::size_t>(k)];
            // Blends along the third axis, then the second, then the first. With f1 = 0.5 and the
            // other fractions 0 the result is the mean of the cx and nx nodes.
            v = ((M.D(cx, cy, cz) * (1 - f3) + M.D(cx, cy, nz) * f3) * (1 - f2) +
                 (M.D(cx, ny, cz) * (1 - f3) + M.D(cx, ny, nz) * f3) * f2) *
                    (1 - f1) +
                ((M.D(nx, cy, cz) * (1 - f3) + M.D(nx, cy, nz) * f3) * (1 - f2) +
                 (M.D(nx, ny, cz) * (1 - f3) + M.D(nx, ny, nz) * f3) * f2) *
                    f1;
          }
          M.Limits_Map[p] = v;
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
  }
  M.Map_Min = lo;
  M.Map_Max = hi;
  const auto& ang = M.Cell.Cell_Ang;
  // The flags do not follow the order of the angles: angle 2 sets flag 0, angle 0 sets flag 1 and
  // angle 1 sets flag 2.
  if (std::fabs(ang[2] - 90.0f) > Tol) M.Oblique_Section[0] = true;
  if (std::fabs(ang[0] - 90.0f) > Tol) M.Oblique_Section[1] = true;
  if (std::fabs(ang[1] - 90.0f) > Tol) M.Oblique_Section[2] = true;
}

}  // namespace Tandimor
