// Prints what the viewer's core makes of a file, for the reference script:
//   quelvane_core_driver file.tkr lattice
//   quelvane_core_driver file.tkr plane h1 k1 l1 h2 k2 l2 dmin
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "viewers/reciprocal-viewer/reciprocal_state.h"

// Reads one input file into a Viewer_State, runs the step the mode word names on that state, and
// prints the results as tagged lines. Reading comes first because the later steps work on the
// state it fills. Exit code 2 means too few arguments, 1 a failed read, whose messages are still
// printed.
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  quelvane::Viewer_State s;
  s.Input_File = argv[1];
  quelvane::Read_Viewer_File(s);
  for (const auto& m : s.Messages) std::printf("MSG %s\n", m.c_str());
  if (s.Viewer_Error) return 1;
  std::printf("DMIN %.6f\n", s.D_min);
  for (int i = 0; i < s.Ref_Obs.NRef; ++i) {
    const auto& r = s.Ref_Obs.Ref[static_cast<std::size_t>(i)];
    std::printf("REF %d %d %d %.6f %.6g %.6g\n", r.H[0], r.H[1], r.H[2], r.S, r.Fobs, r.Fc);
  }
  const std::string mode = argv[2];
  // The spots must be built before the cell search, which works from them; electron-diffraction
  // data take precedence over angle records.
  if (mode == "search") {
    s.Out = &std::cout;
    if (s.Elec_Mode) quelvane::Set_ED_Points(s);
    else if (s.Angles_Mode) quelvane::Spots_From_Angles(s);
    else quelvane::Estimate_Lattice_Points(s);
    const bool found = quelvane::Determine_Unit_Cell(s);
    std::printf("FOUND %d\n", found ? 1 : 0);
    if (found) {
      const auto& c = s.Found.front().Par;  // the best cell found
      std::printf("CELL %.5f %.5f %.5f %.4f %.4f %.4f\n", c[0], c[1], c[2], c[3], c[4], c[5]);
    }
    return 0;
  }
  if (mode == "lattice") {
    quelvane::Estimate_Lattice_Points(s);
  } else if (mode == "plane" && argc >= 10) {
    const quelvane::Vec3 r1{std::strtof(argv[3], nullptr), std::strtof(argv[4], nullptr), std::strtof(argv[5], nullptr)};
    const quelvane::Vec3 r2{std::strtof(argv[6], nullptr), std::strtof(argv[7], nullptr), std::strtof(argv[8], nullptr)};
    quelvane::Estimate_Plane_Reflections(s, r1, r2, std::strtof(argv[9], nullptr));
    for (const auto& m : s.Messages) std::printf("MSG %s\n", m.c_str());
  }
  // NRef, not the vector's size, bounds the list: a square net can hold 625 slots with 348 in use.
  for (int i = 0; i < s.Ref_Est.NRef; ++i) {
    const auto& e = s.Ref_Est.Ref[static_cast<std::size_t>(i)];
    const auto& x = s.Plane_Xyz[static_cast<std::size_t>(i)];
    std::printf("EST %d %d %d %.6f %.6f %.6f %.6f\n", e.H[0], e.H[1], e.H[2], e.S, x[0], x[1], x[2]);
  }
  for (int i = 0; i < s.N_Spots; ++i) {
    const auto& x = s.Spot_Xyz[static_cast<std::size_t>(i)];
    std::printf("SPOT %.6f %.6f %.6f %.6g %.6f\n", x[0], x[1], x[2], x[3], x[4]);
  }
  return 0;
}
