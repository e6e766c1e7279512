// Runs the calculation of one structure file for the reference script.
//   dremlin_core_driver FILE [key=value ...]
//   dremlin_core_driver pv H ETA X... (the pseudo-Voigt point values)
// keys: job (0 X-rays, 1 neutrons), lambda, u, v, w, x, ls, gs, thmin, step,
// thmax, bkg, supercell (N1,N2,N3), box, seed, anomalous (0: f', f'' off), save (a .tkr to write the
// state to and read back before calculating), out (base of the files).
// Writes OUT.hkl (h k l mult stl F2 A B), OUT.xy (2theta, profile without
// background), OUT.atoms (label symbol x y z occ biso), OUT.fp (label f' f'') and the program's own files.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "lib/maths/profiles/profile_functions.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/refinement/structure_factors/structure_factors.h"
#include "platform/messages.h"
#include "tools/dremlin/dremlin_core.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: dremlin_core_driver FILE [key=value ...]\n";
    return 2;
  }
  if (std::string(argv[1]) == "pv") {  // pv H ETA X...: the pseudo-Voigt point values
    if (argc < 5) return 2;
    const float par[2] = {std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr)};
    for (int i = 4; i < argc; ++i)
      std::printf("%.9g\n", TELK_Profile_Functions::Pseudo_Voigt_Point(std::strtof(argv[i], nullptr), par));
    return 0;
  }
  Dremlin::Program_State S;
  Dremlin::Set_Defaults(S);
  S.file_name = argv[1];
  S.code = Dremlin::Code_Of(Dremlin::Name_Part(S.file_name));
  std::string out = "calc", save;
  bool anomalous = true;
  auto& C = S.conditions;
  std::vector<std::pair<std::string, std::string>> opts;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const auto e = a.find('=');
    if (e == std::string::npos) return 2;
    opts.emplace_back(a.substr(0, e), a.substr(e + 1));
  }
  Dremlin::Read_Input_File(S);
  if (S.status != 0) return 1;
  // As the dialog does: label, symbol, position, Biso and occupancy only.
  Dremlin::Keep_Dialog_Fields(S.atoms);
  for (const auto& [k, v] : opts) {
    const float f = std::strtof(v.c_str(), nullptr);
    if (k == "job") C.Job = static_cast<int>(f);
    else if (k == "lambda") C.Lambda = f;
    else if (k == "u") C.U = f;
    else if (k == "v") C.V = f;
    else if (k == "w") C.W = f;
    else if (k == "x") C.X = f;
    else if (k == "ls") C.Ls = f;
    else if (k == "gs") C.Gs = f;
    else if (k == "thmin") C.Thmin = f;
    else if (k == "step") C.Step = f;
    else if (k == "thmax") C.Thmax = f;
    else if (k == "bkg") C.Bkg = f;
    else if (k == "box") S.random_distortion = f;
    else if (k == "seed") S.seed = std::stoull(v);
    else if (k == "save") save = v;
    else if (k == "out") out = v;
    else if (k == "anomalous") anomalous = v != "0";
    else if (k == "supercell") {
      S.supercell_flag = true;
      std::sscanf(v.c_str(), "%d,%d,%d", &S.supercell[0], &S.supercell[1], &S.supercell[2]);
    } else return 2;
  }
  C.Stlmax = Dremlin::Stlmax_Of(C.Thmax, C.Lambda);
  if (!save.empty()) {
    S.code = Dremlin::Code_Of(save);
    Dremlin::Write_Input_File(S);
    S.file_name = save;
    Dremlin::Read_Input_File(S);
    if (S.status != 0) return 1;
    Dremlin::Keep_Dialog_Fields(S.atoms);
  }
  S.code = out;
  S.output_file = out + "_dremlin.dat";
  Dremlin::Calculate_Pattern(S);
  if (S.status != 0) return 1;
  if (!anomalous) {  // f' and f'' off, for a reference that has none
    std::fill(TELK_Structure_Factors::AFP.begin(), TELK_Structure_Factors::AFP.end(), 0.0f);
    std::fill(TELK_Structure_Factors::AFPP.begin(), TELK_Structure_Factors::AFPP.end(), 0.0f);
    Dremlin::Fill_Structure_Factors(S);
    Dremlin::Calc_Profile(S.conditions, S.reflections, S.pattern);
  }
  std::ofstream h(out + ".hkl"), x(out + ".xy"), a(out + ".atoms");
  h.precision(9);
  x.precision(9);
  a.precision(9);
  for (int i = 0; i < S.reflections.NRef; ++i) {
    const auto& r = S.reflections.Ref[i];
    h << r.H[0] << ' ' << r.H[1] << ' ' << r.H[2] << ' ' << r.Mult << ' ' << r.S << ' ' << r.Fc * r.Fc << ' ' << r.F_Real
      << ' ' << r.F_Imag << '\n';
  }
  for (int i = 0; i < S.pattern.npts; ++i) x << S.pattern.x[i] << ' ' << S.pattern.y[i] << '\n';
  for (int i = 0; i < S.working_atoms.Natoms; ++i) {
    const auto& t = S.working_atoms.Atoms[i];
    a << t.Label << ' ' << t.Chem_Symbol << ' ' << t.Coord[0] << ' ' << t.Coord[1] << ' ' << t.Coord[2] << ' ' << t.Occ
      << ' ' << t.Biso << '\n';
  }
  std::ofstream fp(out + ".fp");
  fp.precision(9);
  for (std::size_t i = 0; i < TELK_Structure_Factors::AFP.size() && i < S.working_atoms.Atoms.size(); ++i)
    fp << S.working_atoms.Atoms[i].Label << ' ' << TELK_Structure_Factors::AFP[i] << ' ' << TELK_Structure_Factors::AFPP[i]
       << '\n';
  std::cout << "scalef " << S.conditions.Scalef << " volume " << (S.supercell_flag ? S.supercell_cell.Cell_Vol : S.cell.Cell_Vol)
            << " seed " << S.last_seed << "\n";
  return 0;
}
