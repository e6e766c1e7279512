// Driver of the viewer core for the reference tests.
//   read FILE.bin                          prints the header fields and the atoms
//   limits FILE.bin x0 x1 y0 y1 z0 z1 OUT  writes the map on those limits (raw floats)
//   oblique FILE.bin axis layer pu du pv dv OUT   one oblique layer (raw floats, columns fastest)
//   plane FILE.bin a1 a2 umin umax vmin vmax offset OUT   the section on a plane
//   contours FILE.bin axis layer nlevels OUT   the section on view (OUT), its x and y
//                                              (OUT.xy) and its contour segments (OUT.seg)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "lib/crystal/density_maps/density_maps.h"
#include "viewers/density-viewer/tandimor_core.h"

// Runs one command of the viewer core per process, so that a test can compare its text and raw
// float files with reference data. The map in the second argument is loaded first, and the branch
// matching both the command name and the exact argument count then fills a Map_State and usually a
// View_State before calling the core. Settings go in before the call that uses them, and results
// are read back from the same structures. Exit code 2 means a bad command line and 1 an unreadable
// map; limits, oblique and plane also return 1 when the output stream has failed.
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string what = argv[1];
  Tandimor::Map_State M;
  std::string message;
  // Loading comes before the command is looked at, so an unreadable map gives 1 even when the
  // command is unknown too.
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
    // The limits are stored as min, max pairs per axis: x in 0 and 1, y in 2 and 3, z in 4 and 5.
    // strtof turns text that is not a number into 0.
    for (int i = 0; i < 6; ++i) M.Map_Limits[static_cast<std::size_t>(i)] = std::strtof(argv[3 + i], nullptr);
    // The number of divisions stays that of the map, so a narrower range gives a finer step: 0 to
    // 0.5 over 50 divisions gives 0.01.
    for (int a = 0; a < 3; ++a)
      M.Grid_Steps[a] = (M.Map_Limits[2 * a + 1] - M.Map_Limits[2 * a]) / static_cast<float>(M.Grid_Divisions[a]);
    Tandimor::Make_Limits_Map(M);
    std::ofstream out(argv[9], std::ios::binary);
    out.write(reinterpret_cast<const char*>(M.Limits_Map.data()),
              static_cast<std::streamsize>(M.Limits_Map.size() * sizeof(float)));
    // Printed after the limits map is made, so the values are those the core left in M. The three
    // oblique flags have no separator between them: false, true, false reads 010.
    std::cout << "min " << M.Map_Min << "\nmax " << M.Map_Max << "\noblique " << M.Oblique_Section[0]
              << M.Oblique_Section[1] << M.Oblique_Section[2] << '\n';
    return out ? 0 : 1;
  }
  if (what == "oblique" && argc == 10) {
    Tandimor::View_State V;
    V.View_Axis = std::atoi(argv[3]);
    Tandimor::Set_Section_Grid(M, V);
    // Stored after Set_Section_Grid so that the command line has the last word on start and step
    // of the columns (0, 1) and rows (2, 3).
    for (int i = 0; i < 4; ++i) V.Plot_Steps[static_cast<std::size_t>(i)] = std::strtof(argv[5 + i], nullptr);
    int cols = 0, rows = 0;
    Tandimor::Oblique_Layer(M, V, std::atoi(argv[4]), cols, rows);
    std::ofstream out(argv[9], std::ios::binary);
    out.write(reinterpret_cast<const char*>(V.Section_Array.data()),
              static_cast<std::streamsize>(V.Section_Array.size() * sizeof(float)));
    // The raw file has no header; a reader needs these two counts to shape it.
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
  if (what == "contours" && argc == 7) {
    Tandimor::View_State V;
    V.View_Axis = std::atoi(argv[3]);
    // The same layer goes in all three entries, so it holds whichever axis is viewed.
    V.Current_Layer = {std::atoi(argv[4]), std::atoi(argv[4]), std::atoi(argv[4])};
    Tandimor::Fill_Section(M, V);
    Tandimor::Level_Settings L;
    L.Level_Count = std::atoi(argv[5]);
    const auto levels = Tandimor::Contour_Levels(M, V, L);
    // View_Axis counts from 1 while the flags count from 0, so the axis argument must be 1, 2 or
    // 3.
    const bool oblique = M.Oblique_Section[static_cast<std::size_t>(V.View_Axis - 1)];
    std::vector<float> xs, ys;
    // Each column's position is start plus i steps: start 0, step 0.25 and 5 columns give 0 to 1.
    // An oblique section takes them from Plot_Steps, any other from Section_Grid.
    for (int i = 0; i < V.Section_Columns; ++i)
      xs.push_back(oblique ? V.Plot_Steps[0] + i * V.Plot_Steps[1] : V.Section_Grid[0][0] + i * V.Section_Grid[0][1]);
    for (int j = 0; j < V.Section_Rows; ++j)
      ys.push_back(oblique ? V.Plot_Steps[2] + j * V.Plot_Steps[3] : V.Section_Grid[1][0] + j * V.Section_Grid[1][1]);
    int npoints = 0;
    std::vector<TELK_Density_Maps::Contour_Point> points;
    TELK_Density_Maps::Calculate_Contours(V.Section_Array, 1, V.Section_Columns, 1, V.Section_Rows, xs, ys, levels,
                                          static_cast<int>(levels.size()), npoints, points);
    const std::string out = argv[6];
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(V.Section_Array.data()),
                                               static_cast<std::streamsize>(V.Section_Array.size() * 4));
    std::ofstream xy(out + ".xy", std::ios::binary);
    // All x values come first, then all y values, with nothing between; the column count printed
    // below tells where y begins.
    xy.write(reinterpret_cast<const char*>(xs.data()), static_cast<std::streamsize>(xs.size() * 4));
    xy.write(reinterpret_cast<const char*>(ys.data()), static_cast<std::streamsize>(ys.size() * 4));
    // The length follows npoints, not the size of the vector, at 12 bytes a point: 10 points make
    // 120 bytes.
    std::ofstream(out + ".seg", std::ios::binary)
        .write(reinterpret_cast<const char*>(points.data()), static_cast<std::streamsize>(npoints * 12));
    std::cout << V.Section_Columns << ' ' << V.Section_Rows;
    for (float l : levels) std::cout << ' ' << l;
    std::cout << '\n';
    return 0;
  }
  // Reached by an unknown command or a known one with the wrong number of arguments.
  return 2;
}
