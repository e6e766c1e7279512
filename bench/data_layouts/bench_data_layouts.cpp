// Read_Intensity_Data on the fixed-column layouts (Ins 1, 2, 3, 4, -4, 6, 7,
// 11) and a five-bank ISIS file (Ins 14), and Resolution_Table_Widths of
// many reflections on a 400-point table (Res 4 and 8).  compare.py writes
// the files into $TELK_BENCH_LAYOUTS and reads the same numbers with numpy.
//
//   layouts.txt       one line per data file: name, Ins, patterns, MaxPOINT
//   <name>.dat        the data file, its patterns read in order
//   res4.irf, res8.irf  resolution files: title, count, then per point
//                     2theta, HG, HL (Res 4) and S_L, D_L (Res 8)
//   res_positions.txt one 2theta per line (the reflections)
//
// bench_data_layouts --dump NAME OUT writes x, y, variance of every point of
// every pattern read from NAME (or, for NAME res4 / res8, GGI, CCI, SL_I,
// DL_I of every reflection) and exits; otherwise the benchmarks run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "main/data/observed_data.h"
#include "main/data/resolution.h"
#include "main/model/control_model.h"

namespace {

using Run_Model::Control_File_Model;

std::string dir() {
  const char* d = std::getenv("TELK_BENCH_LAYOUTS");
  return d ? std::string(d) + "/" : std::string("./");
}

struct Layout {
  std::string name;
  int ins = 0, patterns = 1, max_point = 0;
};

std::vector<Layout> layouts() {
  std::vector<Layout> out;
  std::ifstream in(dir() + "layouts.txt");
  Layout l;
  while (in >> l.name >> l.ins >> l.patterns >> l.max_point) out.push_back(l);
  return out;
}

struct Job {
  Control_File_Model m;
  std::ostringstream screen;
  explicit Job(const Layout& l) {
    m.Screen = &screen;
    m.Dims.MaxPOINT = l.max_point;
    m.Npatt = l.patterns;
    m.Nph = 1;
    Run_Model::Size_Records(m);
    for (int k = 1; k <= l.patterns; ++k) {
      m.Pattern(k).Ins = l.ins;
      m.Pattern(k).Dat_Name = dir() + l.name;
      m.Pattern(k).Dat_Ext = ".dat";
    }
  }
  // Every pattern of the file, in order; false on the first failure.
  bool read() {
    m.Data_Reader.Data_File_Open = false;
    for (int k = 1; k <= m.Npatt; ++k)
      if (!Observed_Data::Read_Intensity_Data(m, k)) return false;
    return true;
  }
  long points() const {
    long n = 0;
    for (int k = 1; k <= m.Npatt; ++k) n += m.Pattern(k).NPTS;
    return n;
  }
};

void BM_Read_Intensity_Data(benchmark::State& state, const Layout& l) {
  Job j(l);
  for (auto _ : state) {
    if (!j.read()) {
      state.SkipWithError(j.m.Main_Error_Mess.c_str());
      break;
    }
    benchmark::DoNotOptimize(j.m.Pattern(1).Y.data());
  }
  state.counters["points"] = static_cast<double>(j.points());
}

// The table, read from its resolution file as a run reads it, and the
// reflections of the resolution benchmark.
struct Reflections {
  Control_File_Model m;
  std::ostringstream screen;
  const Run_Model::Pattern_Record& p;
  std::vector<float> s, p2, p3, p4;
  bool ok = false;
  explicit Reflections(int res) : p(m.Pattern(1)) {
    m.Screen = &screen;
    m.Npatt = 1;
    m.Nph = 1;
    Run_Model::Size_Records(m);
    m.Pattern(1).Res = res;
    m.Pattern(1).Uni = 0;
    m.Pattern(1).Irf_Name = dir() + "res" + std::to_string(res) + ".irf";
    ok = Instrument_Resolution_Files::Read_Instrument_Resolution(m, 1);
    if (!ok) std::cerr << m.Main_Error_Mess << '\n';
    std::ifstream pos(dir() + "res_positions.txt");
    float tt;
    while (pos >> tt) {
      const float th = tt * 3.14159265f / 360.0f;
      s.push_back(tt);
      p2.push_back(std::tan(th) * std::tan(th));
      p3.push_back(std::tan(th));
      p4.push_back(std::cos(th));
    }
  }
  // The terms of every reflection into the four columns.
  void widths(std::vector<float>& g, std::vector<float>& c, std::vector<float>& sl, std::vector<float>& dl) const {
    for (std::size_t r = 0; r < s.size(); ++r) {
      const auto v = Instrument_Resolution_Files::Resolution_Table_Widths(p, 1, s[r], p2[r], p3[r], p4[r]);
      g[r] = v.GGI, c[r] = v.CCI, sl[r] = v.SL_I, dl[r] = v.DL_I;
    }
  }
};

void BM_Resolution_Table_Widths(benchmark::State& state, int res) {
  const Reflections r(res);
  std::vector<float> g(r.s.size()), c(r.s.size()), sl(r.s.size()), dl(r.s.size());
  if (!r.ok || r.s.empty() || r.p.Resolution.Table.n_points < 2) state.SkipWithError("no table or no reflections");
  for (auto _ : state) {
    r.widths(g, c, sl, dl);
    benchmark::DoNotOptimize(g.data());
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["reflections"] = static_cast<double>(r.s.size());
  state.counters["table_points"] = r.p.Resolution.Table.n_points;
}

int dump(const std::string& name, const std::string& out) {
  std::FILE* f = std::fopen(out.c_str(), "w");
  if (!f) return 2;
  if (name == "res4" || name == "res8") {
    const Reflections r(name == "res4" ? 4 : 8);
    if (!r.ok) {
      std::fclose(f);
      return 1;
    }
    std::vector<float> g(r.s.size()), c(r.s.size()), sl(r.s.size()), dl(r.s.size());
    r.widths(g, c, sl, dl);
    for (std::size_t i = 0; i < g.size(); ++i) std::fprintf(f, "%.9g %.9g %.9g %.9g\n", g[i], c[i], sl[i], dl[i]);
    std::fclose(f);
    return 0;
  }
  for (const Layout& l : layouts()) {
    if (l.name != name) continue;
    Job j(l);
    if (!j.read()) {
      std::fclose(f);
      std::cerr << name << ":" << j.m.Main_Error_Mess << '\n';
      return 1;
    }
    for (int k = 1; k <= l.patterns; ++k) {
      const auto& p = j.m.Pattern(k);
      for (int i = 0; i < p.NPTS; ++i) std::fprintf(f, "%.9g %.9g %.9g\n", p.TXV[i], p.Y[i], p.VAR[i]);
    }
    std::fclose(f);
    return 0;
  }
  std::fclose(f);
  std::cerr << "no layout " << name << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--dump") return dump(argv[2], argv[3]);
  static const std::vector<Layout> all = layouts();
  for (const Layout& l : all)
    benchmark::RegisterBenchmark(("BM_Read_Intensity_Data/" + l.name).c_str(), BM_Read_Intensity_Data, l)
        ->Unit(benchmark::kMillisecond);
  for (int res : {4, 8})
    benchmark::RegisterBenchmark(("BM_Resolution_Table_Widths/res" + std::to_string(res)).c_str(),
                                 BM_Resolution_Table_Widths, res)
        ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
