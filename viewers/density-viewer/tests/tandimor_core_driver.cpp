// Driver of the viewer core for the reference tests.
//   read FILE.bin                          prints the header fields and the atoms
//   limits FILE.bin x0 x1 y0 y1 z0 z1 OUT  writes the map on those limits (raw floats)
//   oblique FILE.bin axis layer pu du pv dv OUT   one oblique layer (raw floats, columns fastest)
//   plane FILE.bin a1 a2 umin umax vmin vmax offset OUT   the section on a plane
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "viewers/density-viewer/tandimor_core.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string what = argv[1];
  Tandimor::Map_State M;
  std::string message;
  if (!Tandimor::Read_Binary_Map_File(argv[2], M, message)) {
    std::cout << message << '\n';
    return 1;
  }
  if (what == "read") {
    const auto& n = M.Grid_Divisions;
    std::cout << "title " << M.Map_Title << "\nversion " << M.Map_Version << "\ngrid " << n[0] << ' ' << n[1] << ' '
              << n[2] << "\ntype " << M.Fourier_Type << "\npeaks " << M.Peak_Count << "\nmean " << M.Map_Mean
              << "\nsigma " << M.Map_Sigma << "\nmin " << M.Map_Min << "\nmax " << M.Map_Max << "\nfiles "
              << M.Input_File << " | " << M.Binary_File << " | " << M.Reflection_File << "\nops "
              << M.SpaceGroup.General_Multip << "\n";
    for (const auto& a : M.Atoms.Atoms)
      std::cout << "atom " << a.Label << ' ' << a.Chem_Symbol << ' ' << a.Coord[0] << ' ' << a.Coord[1] << ' '
                << a.Coord[2] << ' ' << a.Occ << '\n';
    return 0;
  }
  if (what == "limits" && argc == 10) {
    for (int i = 0; i < 6; ++i) M.Map_Limits[static_cast<std::size_t>(i)] = std::strtof(argv[3 + i], nullptr);
    for (int a = 0; a < 3; ++a)
      M.Grid_Steps[a] = (M.Map_Limits[2 * a + 1] - M.Map_Limits[2 * a]) / static_cast<float>(M.Grid_Divisions[a]);
    Tandimor::Make_Limits_Map(M);
    std::ofstream out(argv[9], std::ios::binary);
    out.write(reinterpret_cast<const char*>(M.Limits_Map.data()),
              static_cast<std::streamsize>(M.Limits_Map.size() * sizeof(float)));
    std::cout << "min " << M.Map_Min << "\nmax " << M.Map_Max << "\noblique " << M.Oblique_Section[0]
              << M.Oblique_Section[1] << M.Oblique_Section[2] << '\n';
    return out ? 0 : 1;
  }
  if (what == "oblique" && argc == 10) {
    Tandimor::View_State V;
    V.View_Axis = std::atoi(argv[3]);
    Tandimor::Set_Section_Grid(M, V);
    for (int i = 0; i < 4; ++i) V.Plot_Steps[static_cast<std::size_t>(i)] = std::strtof(argv[5 + i], nullptr);
    int cols = 0, rows = 0;
    Tandimor::Oblique_Layer(M, V, std::atoi(argv[4]), cols, rows);
    std::ofstream out(argv[9], std::ios::binary);
    out.write(reinterpret_cast<const char*>(V.Section_Array.data()),
              static_cast<std::streamsize>(V.Section_Array.size() * sizeof(float)));
    std::cout << cols << ' ' << rows << '\n';
    return out ? 0 : 1;
  }
  if (what == "plane" && argc == 11) {
    Tandimor::View_State V;
    V.Plane_Mode = true;
    V.Plane_Angles = {std::strtof(argv[3], nullptr), std::strtof(argv[4], nullptr)};
    for (int i = 0; i < 4; ++i) V.Plane_Window[static_cast<std::size_t>(i)] = std::strtof(argv[5 + i], nullptr);
    V.Plane_Offset = std::strtof(argv[9], nullptr);
    Tandimor::Plane_Section(M, V);
    std::ofstream out(argv[10], std::ios::binary);
    out.write(reinterpret_cast<const char*>(V.Section_Array.data()),
              static_cast<std::streamsize>(V.Section_Array.size() * sizeof(float)));
    return out ? 0 : 1;
  }
  return 2;
}
