// velmarot's work on a buffer of 16 structure files in one process: the
// model reset, the fixed values, the 16 phases read and filled, the profile
// start values and the text of the control file (not written to disk).
// --dump prints the number of atoms of each phase (compare.py checks them);
// --repeat N runs the conversion N times and nothing else (for profilers).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "converters/velmarot/velmarot.h"
#include "main/model/pcr_defaults.h"
#include "main/writer/control_writer.h"

namespace {

const std::vector<std::string>& files() {
  static const std::vector<std::string> names = [] {
    const std::string dir = std::string(TELK_SOURCE_DIR) + "/converters/velmarot/tests/data/";
    std::vector<std::string> v;
    for (const char* f : {"Ag_silver", "C_graphite_hex", "CaF2_fluorite", "CdSe_cadmoselite", "NaCl", "Ni",
                          "PbS_galena", "Si", "SrTiO3_tausonite", "TiO2_anatase", "TiO2_rutile", "ZnS_sphalerite",
                          "ZnS_wurtzite", "Zn_zinc", "1517474", "thpp"})
      v.push_back(dir + f + ".cif");
    return v;
  }();
  return names;
}

// The conversion; false when a phase failed or the text could not be built.
bool convert(Velmarot::Run& r, std::string& text) {
  std::ostringstream screen;
  r.Out = &screen;
  Run_Model::Set_Pcr_Defaults(r.Model);
  r.Model.Title = "COMM  Phases extracted from file: bench.buf";
  r.Model.Job_Code = "bench";
  const int n = static_cast<int>(files().size());
  Velmarot::Set_Conversion_Values(r, n, 0);
  bool good = true;
  for (int k = 1; k <= n; ++k) {
    Velmarot::Load_Phase_File(r, k, files()[static_cast<std::size_t>(k - 1)]);
    good = good && !r.Error_Flag;
  }
  Velmarot::Set_Profile_Start_Values(r);
  std::string why;
  return Pcr_Writer::Control_File_Text(r.Model, 1, text, why) && good;
}

void BM_Velmarot16(benchmark::State& state) {
  for (auto _ : state) {
    Velmarot::Run r;
    std::string text;
    if (!convert(r, text)) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Velmarot16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--dump") == 0) {
      Velmarot::Run r;
      std::string text;
      if (!convert(r, text)) return 1;
      for (int k = 1; k <= r.Model.Nph; ++k) std::cout << files()[static_cast<std::size_t>(k - 1)] << ' ' << r.Model.Phase(k).Nat << '\n';
      return 0;
    } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      const int n = std::atoi(argv[i + 1]);
      for (int k = 0; k < n; ++k) {
        Velmarot::Run r;
        std::string text;
        if (!convert(r, text)) return 1;
      }
      return 0;
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
