// MAP text files: a structure in the library's input keywords, a grid line
// and the density, turned into a binary map through the engine's writer.
#include <cmath>
#include <fstream>
#include <sstream>

#include "lib/crystal/density_maps/density_maps.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/strings/string_utilities.h"
#include "platform/os.h"
#include "viewers/density-engine/quendal.h"
#include "viewers/density-viewer/tandimor_core.h"

namespace Tandimor {

namespace SU = TELK_String_Utilities;

// Reads the file twice: the structure reader takes its keywords first, then a text stream takes
// title, grid and density. M is touched only by the final read, and a refusal before the write
// leaves the binary file as it was.
bool Convert_Map_File(const std::string& ascii_file, const std::string& binary_file, const Input_Data& D, Map_State& M,
                      std::string& message) {
  Quendal::Engine_State E;
  TELK_Structure_Files::Init_Err_XtalFile();
  const std::string mode = "TKR";
  TELK_Structure_Files::Read_Xtal_Structure(ascii_file, E.Cell, E.SpaceGroup, E.Atoms, &mode);
  if (TELK_Structure_Files::Err_XtalFile) {
    message = TELK_Structure_Files::Err_XtalFile_Mess + " (" + ascii_file + ")";
    return false;
  }
  std::ifstream in(ascii_file);
  if (!in) {
    message = "Opening the Ascii File: " + ascii_file;
    return false;
  }
  auto where = [&](long n) { return " (" + ascii_file + ", line " + std::to_string(n) + ")"; };
  std::string line;
  long n = 0;
  if (!std::getline(in, line) || !std::getline(in, E.Title)) {
    message = "Error reading the Ascii File in MAP format: no title" + where(n + 1);
    return false;
  }
  // The test above has consumed two lines, the second being the title, so the counter used in
  // messages starts at 2.
  n = 2;
  // A file with CR LF line ends would otherwise leave a carriage return inside the title.
  if (!E.Title.empty() && E.Title.back() == '\r') E.Title.pop_back();
  E.Title = E.Title.substr(0, 80);
  bool grid = false;
  while (std::getline(in, line)) {
    ++n;
    const auto a = line.find_first_not_of(" \t");
    // Blanks or tabs may precede the keyword; what follows it stays in line for GETNUM.
    if (a != std::string::npos && line.compare(a, 4, "GRID") == 0) {
      line = line.substr(a + 4);
      grid = true;
      break;
    }
  }
  if (!grid) {
    message = "Error reading the Ascii File in MAP format: no GRID line (" + ascii_file + ")";
    return false;
  }
  std::array<float, 40> r{};
  std::array<int, 40> iv{};
  int count = 0;
  SU::GETNUM(line, r, iv, count);
  // Nine numbers are demanded, but only the first three, the divisions, are used below.
  if (SU::Err_String || count < 9) {
    message = "Error reading the Ascii File in MAP format: nine integers after GRID" + where(n);
    return false;
  }
  // The divisions become divisors in GridStep, so zero has to stop here.
  if (iv[0] < 1 || iv[1] < 1 || iv[2] < 1) {
    message = "Opening the Ascii File in MAP format (Grid Dimensions)" + where(n);
    return false;
  }
  if (!std::getline(in, line) || line.compare(0, 11, "DENSITY_MAP") != 0) {
    message = "Keyword DENSITY_MAP not provided!" + where(n + 1);
    return false;
  }
  ++n;
  // The cast makes the product 64 bits wide: 2000 x 2000 x 2000 = 8e9 would not fit an int. The
  // limit is tested before the grid is allocated.
  const long long points = static_cast<long long>(iv[0]) * iv[1] * iv[2];
  if (points > Quendal::Max_Grid_Points) {
    // The counter already stands on the DENSITY_MAP line, so n - 1 points back to GRID.
    message = "Opening the Ascii File in MAP format (Grid Dimensions)" + where(n - 1);
    return false;
  }
  E.Rho = TELK_Density_Maps::Density_Grid(iv[0], iv[1], iv[2], 0.0f);
  std::size_t got = 0;
  // The size is tested before reading, so text after the last value is ignored. Line breaks carry
  // no meaning; only the order of the values counts.
  while (got < E.Rho.v.size() && std::getline(in, line)) {
    ++n;
    for (char& c : line)
      if (c == ',') c = ' ';
    std::istringstream words(line);
    for (std::string w; got < E.Rho.v.size() && words >> w;) {
      char* end = nullptr;
      const float v = std::strtof(w.c_str(), &end);
      // The whole word must be a number: "1.2x" fails on end, while "nan", "inf" or an overflowing
      // 1e50 fail on isfinite.
      if (end == w.c_str() || *end != '\0' || !std::isfinite(v)) {
        message = "Error reading the Ascii File in MAP format (data): \"" + w + "\"" + where(n);
        return false;
      }
      E.Rho.v[got++] = v;
    }
  }
  if (got < E.Rho.v.size()) {
    message = "Error reading the Ascii File in MAP format (data): " + std::to_string(got) + " of " +
              std::to_string(E.Rho.v.size()) + " values" + where(n);
    return false;
  }
  E.NX = iv[0];
  E.NY = iv[1];
  E.NZ = iv[2];
  // The grid covers one whole cell, 0 to 1 on each axis, so 40 divisions give a step of 0.025.
  for (int a = 0; a < 3; ++a) E.Grid[static_cast<std::size_t>(a)] = {0.0f, 1.0f};
  E.GridStep = {1.0f / E.NX, 1.0f / E.NY, 1.0f / E.NZ};
  TELK_Density_Maps::Grid_Statistics(E.Rho, E.DensityMax, E.DensityMin, E.DensityMean, E.DensitySigma);
  E.BinaryMapFile = binary_file;
  E.AtomFile = D.Atoms_File;
  const auto& c = D.Column_Positions;
  E.ColH = c[0], E.ColK = c[1], E.ColL = c[2], E.ColFo = c[3], E.ColFc = c[4], E.ColSigma = c[5], E.ColPhase = c[6],
  E.ColA = c[7], E.ColB = c[8];
  E.ListMode = D.List_Code;
  E.DistMin = D.Distance_Limits[0], E.DistMax = D.Distance_Limits[1], E.DistThird = D.Distance_Limits[2];
  E.F000 = 0.0f;
  E.Scale = 1.0f;
  E.FourierType = 1;
  E.Smin = D.S_Range[0], E.Smax = D.S_Range[1], E.SigmaCut = D.Sigma_Cut;
  std::string err;
  if (!platform::replace_file(binary_file, Quendal::Binary_Map_Bytes(E), &err)) {
    message = "Opening the Binary File: " + binary_file + (err.empty() ? "" : " (" + err + ")");
    return false;
  }
  // M is filled from the file just written, so its contents and the binary map agree.
  return Read_Binary_Map_File(binary_file, M, message);
}

}  // namespace Tandimor
