// CIF structure reading: a generated block of 2,000 atoms in P 21/c held in
// memory, and the files named in TELK_BENCH_CIF (colon-separated) read whole
// through Read_Xtal_Structure, as compare.py runs it beside gemmi (which
// first checks what --dump writes against gemmi's reading).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lib/io/structure_files/structure_files.h"

namespace sf = TELK_Structure_Files;

namespace {

// Returns the block as separate lines, the form Read_CIF_Structure takes. The fixed seed gives the
// same atoms on each run with the same standard library, so timings stay comparable.
std::vector<std::string> make_cif(int natoms) {
  std::vector<std::string> l{"data_big",
                             "_cell_length_a 21.123(2)",
                             "_cell_length_b 18.456(3)",
                             "_cell_length_c 25.789(4)",
                             "_cell_angle_alpha 90",
                             "_cell_angle_beta 101.23(1)",
                             "_cell_angle_gamma 90",
                             "_symmetry_space_group_name_H-M 'P 1 21/c 1'",
                             "loop_",
                             "_atom_site_label",
                             "_atom_site_type_symbol",
                             "_atom_site_fract_x",
                             "_atom_site_fract_y",
                             "_atom_site_fract_z",
                             "_atom_site_U_iso_or_equiv",
                             "_atom_site_adp_type",
                             "_atom_site_occupancy"};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  char buf[200];
  for (int k = 1; k <= natoms; ++k) {
    // The last three digits of U run from 100 to 899, so the field keeps its width: k = 1 gives
    // 0.0101(2), k = 799 gives 0.0899(2) and k = 800 starts again at 0.0100(2).
    std::snprintf(buf, sizeof buf, "C%d C %.5f(3) %.5f(4) %.5f(3) 0.0%03d(2) Uani 1", k, u(rng), u(rng), u(rng),
                  100 + k % 800);
    l.emplace_back(buf);
  }
  // A second loop, tied to the first only by the atom labels, so both have to produce the same C1
  // to Cn.
  l.insert(l.end(), {"", "loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                     "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"});
  for (int k = 1; k <= natoms; ++k) {
    std::snprintf(buf, sizeof buf, "C%d 0.021(1) 0.025(1) 0.019(1) 0.001(1) 0.004(1) -0.002(1)", k);
    l.emplace_back(buf);
  }
  l.emplace_back("");
  return l;
}

// The text is built once before the timed loop. Cell, group and atom list are made anew in each
// pass, so their construction and destruction count in the time, and no pass starts from the
// results of the one before.
void BM_Read_CIF_Structure(benchmark::State& state) {
  const auto lines = make_cif(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TELK_Crystal_Metrics::Cell_Type cell;
    TELK_Crystallographic_Symmetry::Space_Group_Type spg;
    TELK_Atoms::Atom_List_Type atoms;
    sf::Init_Err_XtalFile();
    sf::Read_CIF_Structure(lines, static_cast<int>(lines.size()), cell, spg, atoms);
    // Without this check a reader that gave up early would show up as a very fast one.
    if (atoms.Natoms != state.range(0)) state.SkipWithError("atoms not read");
    benchmark::DoNotOptimize(atoms.Atoms.data());
  }
}
BENCHMARK(BM_Read_CIF_Structure)->Arg(2000)->Unit(benchmark::kMillisecond);

// The stored SHELX fuzz inputs that once timed out (timeout-*, in name order):
// operator texts whose translations close to thousands of centring vectors.
std::vector<std::string> slow_shx_inputs() {
  std::vector<std::string> names;
  const std::filesystem::path dir = std::filesystem::path(TELK_SOURCE_DIR) / "tests/fuzz/corpus/shelx";
  // The directory has to exist, since the iterator throws otherwise. rfind with position 0 can
  // match only at the start of the name, so it works as a prefix test.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("timeout-", 0) == 0) names.push_back(e.path().string());
  // Directory iteration has no defined order; sorting keeps the benchmarks in the same sequence
  // from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

void BM_Read_SHX_Slow_Inputs(benchmark::State& state, const std::string& path) {
  sf::Line_List_Type F;
  sf::Init_Err_XtalFile();
  // The file is loaded outside the loop, so only the parsing and the symmetry work are timed,
  // unlike BM_Read_CIF_File, which reads from disk in each pass.
  sf::File_To_Line_List(path, F);
  for (auto _ : state) {
    TELK_Crystal_Metrics::Cell_Type cell;
    TELK_Crystallographic_Symmetry::Space_Group_Type spg;
    TELK_Atoms::Atom_List_Type atoms;
    // The error state belongs to the module and not to the objects above, so it is cleared before
    // each pass.
    sf::Init_Err_XtalFile();
    sf::Read_SHX_Structure(F.line, static_cast<int>(F.line.size()), cell, spg, atoms);
    benchmark::DoNotOptimize(atoms.Atoms.data());
  }
}

// A file from disk to cell, group and atoms.
void BM_Read_CIF_File(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    TELK_Crystal_Metrics::Cell_Type cell;
    TELK_Crystallographic_Symmetry::Space_Group_Type spg;
    TELK_Atoms::Atom_List_Type atoms;
    const std::string mode = "CIF";
    sf::Read_Xtal_Structure(path, cell, spg, atoms, &mode);
    // A file that gives no atoms counts as a failure too, even when the reader raised no error.
    if (sf::Err_XtalFile || atoms.Natoms < 1) state.SkipWithError(sf::Err_XtalFile_Mess.c_str());
    benchmark::DoNotOptimize(atoms.Atoms.data());
  }
}

}  // namespace

// --dump FILE OUT: reads FILE once and writes per atom "label x y z Uiso
// aniso_type U11 U22 U33 U12 U13 U23", for compare.py's check against gemmi.
int dump(const std::string& path, const char* out_path) {
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
  const std::string mode = "CIF";
  sf::Read_Xtal_Structure(path, cell, spg, atoms, &mode);
  if (sf::Err_XtalFile) {
    std::fprintf(stderr, "%s\n", sf::Err_XtalFile_Mess.c_str());
    return 1;
  }
  std::FILE* f = std::fopen(out_path, "w");
  if (!f) return 1;
  for (int i = 0; i < atoms.Natoms; ++i) {
    const auto& a = atoms.Atoms[static_cast<std::size_t>(i)];
    std::fprintf(f, "%s %.7g %.7g %.7g %.7g %s", a.Label.c_str(), a.Coord[0], a.Coord[1], a.Coord[2], a.Uequiv,
                 a.Aniso_Type.c_str());
    for (int k = 0; k < 6; ++k) std::fprintf(f, " %.7g", a.Aniso[k]);
    std::fprintf(f, "\n");
  }
  // Output is buffered, so a full disk may show only when the file is closed; the result of fclose
  // therefore decides the exit code.
  return std::fclose(f) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  // Handled before the benchmark library sees the arguments, as --dump is not one of its options.
  if (argc == 4 && std::string(argv[1]) == "--dump") return dump(argv[2], argv[3]);
  if (const char* env = std::getenv("TELK_BENCH_CIF")) {
    std::stringstream ss(env);
    std::string path;
    // Empty pieces are skipped, so "a.cif::b.cif" registers two files and an empty variable none.
    while (std::getline(ss, path, ':'))
      if (!path.empty())
        benchmark::RegisterBenchmark(("BM_Read_CIF_File/" + path).c_str(), BM_Read_CIF_File, path)
            ->Unit(benchmark::kMillisecond);
  }
  for (const std::string& path : slow_shx_inputs()) {
    // The benchmark name keeps 16 characters of the file name: the 8 of "timeout-" and the 8 that
    // follow, which have to differ for the names to be distinct.
    const std::string name = path.substr(path.rfind('/') + 1, 16);
    benchmark::RegisterBenchmark(("BM_Read_SHX_Slow_Inputs/" + name).c_str(), BM_Read_SHX_Slow_Inputs, path)
        ->Unit(benchmark::kMillisecond);
  }
  // The files are known only at run time, so their benchmarks are registered in the code above,
  // before RunSpecifiedBenchmarks selects and runs them. Initialize takes the library's own flags
  // out of argv.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
