// Speed of the fixed-format text engine: single fields, a parsed record
// format and list-directed reading, as the listings and readers use them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"

namespace fio = fortran_io;

namespace {

// Mixed signs and magnitudes, running from about -6.82 to 7.00, so each value fits the F10.5 and
// E14.6 fields used below with room for the sign.
std::vector<double> sample_values() {
  std::vector<double> v;
  for (int i = 0; i < 1024; ++i) v.push_back((i - 512) * 0.0137 + 1.0 / (i + 3));
  return v;
}

void BM_AppendF(benchmark::State& state) {
  const auto v = sample_values();
  std::string out;
  for (auto _ : state) {
    // Clearing keeps the buffer's capacity in the usual standard libraries, so after the first
    // pass the loop times the formatting and not the growth of the string.
    out.clear();
    for (double x : v) fio::append_F(out, x, 10, 5);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(v.size()));
}
BENCHMARK(BM_AppendF);

void BM_AppendE(benchmark::State& state) {
  const auto v = sample_values();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (double x : v) fio::append_E(out, x, 14, 6);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(v.size()));
}
BENCHMARK(BM_AppendE);

// One atom line of a listing: label, species and six reals.
void BM_FormatRecord(benchmark::State& state) {
  // Parsed once, outside the loop, so only write is timed. 1x and t10 take no value; a, a4,
  // 3f10.5, f8.3 and 2f9.4 take the eight values below.
  const fio::Format f = fio::Format::parse("(1x,a,t10,a4,3f10.5,f8.3,2f9.4)");
  const std::vector<fio::Value> values = {std::string("Fe1"), std::string("FE"), 0.12345, 0.5,
                                          -0.25, 0.42, 1.0, 0.0};
  for (auto _ : state) {
    auto rec = f.write(values);
    benchmark::DoNotOptimize(rec.data());
  }
}
BENCHMARK(BM_FormatRecord);

void BM_ReadList(benchmark::State& state) {
  const std::string line = "Fe1  FE  0.12345 0.5 -0.25 0.42, 1.0 2*0.0";
  std::string label, species;
  double x[6] = {};
  double y[2] = {};
  // Nine targets for the nine values of the line: two words, five reals, and 2*0.0, whose repeat
  // count fills both y[0] and y[1].
  const std::vector<fio::Target> targets = {&label, &species, &x[0], &x[1], &x[2], &x[3], &x[4], &y[0], &y[1]};
  for (auto _ : state) {
    auto r = fio::read_list(line, targets);
    benchmark::DoNotOptimize(r.count);
  }
}
BENCHMARK(BM_ReadList);

}  // namespace
