// The atoms-and-links file of the isosurface view.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "lib/maths/strings/string_utilities.h"
#include "viewers/density-viewer/tandimor_core.h"

namespace Tandimor {

namespace SU = TELK_String_Utilities;

// Parses entries into a local state, drops links that lead nowhere, centres the result and only
// then moves it into L. On false L is untouched, though notes may have gained messages.
bool Read_Links_File(const std::string& file, const Map_State& M, Links_State& L, std::string& notes) {
  std::ifstream in(file);
  if (!in) return false;
  Links_State R;
  R.Links_File_Loaded = true;
  // The smaller of the stated count and the real list size is the limit, so an accepted number
  // always indexes an existing atom; the operators below follow the same rule.
  const int natoms = std::min<int>(M.Atoms.Natoms, static_cast<int>(M.Atoms.Atoms.size()));
  const int nops = std::min<int>(M.SpaceGroup.General_Multip, static_cast<int>(M.SpaceGroup.SymOp.size()));
  long n = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank and comment lines count too, so the number in a message is the true line in the file.
    ++n;
    const auto a = line.find_first_not_of(" \t");
    if (a == std::string::npos || line[a] == '!') continue;
    std::array<float, 40> r{};
    std::array<int, 40> v{};
    int count = 0;
    SU::GETNUM(line.substr(a), r, v, count);
    auto skip = [&](const std::string& why) {
      notes += "Entry skipped (" + file + ", line " + std::to_string(n) + "): " + why + "\n";
    };
    if (SU::Err_String || count < 3) {
      skip("atom, operator and number of links expected");
      continue;
    }
    if (v[0] < 1 || v[0] > natoms) {
      skip("no atom " + std::to_string(v[0]));
      continue;
    }
    if (v[1] < 1 || v[1] > nops) {
      skip("no symmetry operator " + std::to_string(v[1]));
      continue;
    }
    // Ten links is the most an entry of 12 numbers can hold beside its atom and its link count.
    // Numbers after the announced links are ignored.
    if (v[2] < 0 || v[2] > 10 || count < 3 + v[2]) {
      skip("the number of links must be 0 to 10 and the links follow it");
      continue;
    }
    // The line "5 1 2 3 4" means atom 5, operator 1 and two links, to entries 3 and 4; it is
    // stored as 5, 2, 3, 4 and zeros. The operator is not kept, as it is already applied in Frac.
    std::array<int, 12> e{};
    e[0] = v[0];
    e[1] = v[2];
    for (int k = 0; k < v[2]; ++k) e[static_cast<std::size_t>(2 + k)] = v[static_cast<std::size_t>(3 + k)];
    // Link_Table and Frac grow together, so one index serves both.
    R.Link_Table.push_back(e);
    R.Frac.push_back(TELK_Crystallographic_Symmetry::ApplySO(M.SpaceGroup.SymOp[static_cast<std::size_t>(v[1] - 1)],
                                                             M.Atoms.Atoms[static_cast<std::size_t>(v[0] - 1)].Coord));
  }
  // A file of one line is taken as a heading without entries.
  if (n < 2 || R.Link_Table.empty()) return false;
  // Links to entries that do not exist are dropped.
  const int entries = static_cast<int>(R.Link_Table.size());
  // This waits until all lines are read because a link may point to a later entry. Kept links
  // close up in place: with three entries, links 2, 7, 3 become 2, 3 and the count becomes 2.
  for (auto& e : R.Link_Table) {
    int kept = 0;
    for (int k = 0; k < e[1]; ++k) {
      const int to = e[static_cast<std::size_t>(2 + k)];
      if (to >= 1 && to <= entries) e[static_cast<std::size_t>(2 + kept++)] = to;
      else notes += "Link to entry " + std::to_string(to) + " dropped (" + file + ")\n";
    }
    for (int k = kept; k < 10; ++k) e[static_cast<std::size_t>(2 + k)] = 0;
    e[1] = kept;
  }
  R.Cart.resize(R.Frac.size());
  Centre_Links(M, R);
  L = std::move(R);
  return true;
}

// Rebuilds Cart from Frac, so a turn made earlier by Apply_View_Frame is undone. Mesh_Centre
// becomes the mean of the entries, and Plot_Window is measured after that centre is subtracted.
void Centre_Links(const Map_State& M, Links_State& L) {
  const std::size_t n = L.Frac.size();
  L.Cart.resize(n);
  std::array<float, 3> sum{};
  for (std::size_t i = 0; i < n; ++i) {
    auto& c = L.Cart[i];
    Frac_To_Cartesian(M, L.Frac[i][0], L.Frac[i][1], L.Frac[i][2], c[0], c[1], c[2]);
    for (int a = 0; a < 3; ++a) sum[static_cast<std::size_t>(a)] += c[static_cast<std::size_t>(a)];
  }
  // Without entries there is no mean to divide out, and centre and window stay as they were.
  if (n == 0) return;
  for (int a = 0; a < 3; ++a) L.Mesh_Centre[static_cast<std::size_t>(a)] = sum[static_cast<std::size_t>(a)] / static_cast<float>(n);
  float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
  for (auto& c : L.Cart) {
    for (int a = 0; a < 3; ++a) c[static_cast<std::size_t>(a)] -= L.Mesh_Centre[static_cast<std::size_t>(a)];
    x0 = std::min(x0, c[0]), x1 = std::max(x1, c[0]), y0 = std::min(y0, c[1]), y1 = std::max(y1, c[1]);
  }
  const float mx = 0.2f * std::fabs(x1 - x0), my = 0.2f * std::fabs(y1 - y0);
  L.Plot_Window = {x0 - mx, x1 + mx, y0 - my, y1 + my};
  // A side of no width (entries at one place) keeps 1 A each way of its middle.
  for (std::size_t a = 0; a < 4; a += 2)
    if (!(L.Plot_Window[a + 1] - L.Plot_Window[a] > 0.0f)) {
      // A single entry lies at 0 after centring, so its window runs from -1 to 1.
      const float c = 0.5f * (L.Plot_Window[a] + L.Plot_Window[a + 1]);
      L.Plot_Window[a] = c - 1.0f, L.Plot_Window[a + 1] = c + 1.0f;
    }
}

// Rotates links and mesh about the common origin; each row of e is one axis of the view, and a new
// coordinate is the dot product with that row. It works on the current coordinates, so a second
// call adds its turn to the first.
void Apply_View_Frame(const std::array<std::array<float, 3>, 3>& e, Links_State& L,
                      std::vector<std::array<float, 4>>& mesh) {
  auto turn = [&](float x, float y, float z, float* out) {
    for (int a = 0; a < 3; ++a)
      out[a] = x * e[0][static_cast<std::size_t>(a)] + y * e[1][static_cast<std::size_t>(a)] + z * e[2][static_cast<std::size_t>(a)];
  };
  if (L.Links_File_Loaded)
    for (auto& c : L.Cart) {
      // The copy is needed because turn writes its first result before it has finished reading x,
      // y and z.
      const auto p = c;
      turn(p[0], p[1], p[2], c.data());
    }
  for (auto& m : mesh) {
    const auto p = m;
    // Three values are written, so the group code in the fourth survives the turn.
    turn(p[0], p[1], p[2], m.data());
  }
}

}  // namespace Tandimor
