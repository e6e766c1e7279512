// The editor on a 200-atom, 3-pattern control file: open (defaults and the
// reader), one edit and save (the writer, a whole-file replace), beside the
// reader alone as zdvk runs it.  The file and the data files of its patterns
// are copied into a temporary folder first.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "editor/app/ovrin_state.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/reader/control_reader.h"

namespace fs = std::filesystem;

namespace {

const bool kReady = [] {
  const fs::path dir = fs::temp_directory_path() / ("bench_editor_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path src = TELK_SOURCE_DIR;
  fs::copy_file(src / "bench/editor/data/big.pcr", dir / "big.pcr", fs::copy_options::overwrite_existing);
  for (const char* f : {"SiC_Zn.dat", "D1A5.dat"})
    fs::copy_file(src / "main/reader/tests/data" / f, dir / f, fs::copy_options::overwrite_existing);
  fs::current_path(dir);
  std::atexit([] {
    const fs::path d = fs::current_path();
    fs::current_path(d.parent_path());
    fs::remove_all(d);
  });
  return true;
}();

void open_file(Ovrin::Editor_State& E, benchmark::State& state) {
  E.Pcr_Code = "big";
  std::string message;
  if (!Ovrin::Read_Current_File(E, message)) state.SkipWithError(message.c_str());
}

void BM_Editor_Open(benchmark::State& state) {
  Ovrin::Editor_State E;
  for (auto _ : state) open_file(E, state);
  state.counters["atoms"] = E.Model.Phase(1).Nat;
  state.counters["patterns"] = E.Model.Npatt;
}
BENCHMARK(BM_Editor_Open)->Unit(benchmark::kMillisecond);

void BM_Editor_Edit_And_Save(benchmark::State& state) {
  Ovrin::Editor_State E;
  open_file(E, state);
  std::string message;
  int k = 0;
  for (auto _ : state) {
    E.Model.Title = "COMM edit " + std::to_string(++k);
    if (!Ovrin::Write_Current_File(E, message)) state.SkipWithError(message.c_str());
  }
}
BENCHMARK(BM_Editor_Edit_And_Save)->Unit(benchmark::kMillisecond);

// zdvk's reading of the same file: the reader on a fresh model.
void BM_Zdvk_Read(benchmark::State& state) {
  for (auto _ : state) {
    Run_Model::Control_File_Model m;
    std::ostringstream sink;
    m.Screen = &sink;
    m.Job_Code = "big";
    fortran_io::open_unit(1, "big.pcr", fortran_io::UnitMode::Read);
    Pcr_Reader::Read_Control_File(m);
    fortran_io::close_unit(1);
    benchmark::DoNotOptimize(m.Npatt);
  }
}
BENCHMARK(BM_Zdvk_Read)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
