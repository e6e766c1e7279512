// Reading a 10^6-point file of each of four formats (Sietronics CPI, Rigaku
// ASC, Socabim UXD, PANalytical XRDML) through cardomex's dispatcher, beside
// xylib's load_file on the same file.  The files are written once into the
// temporary directory; each benchmark checks the point count it read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <xylib/xylib.h>

#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"

namespace {

constexpr int kPoints = 1000000;
constexpr double kStart = 5.0, kStep = 0.0001;

// The fixed seed gives the same counts on each run of one build. The standard fixes the output of
// mt19937 but not the algorithm of poisson_distribution, so another standard library may give
// other counts.
std::vector<int> counts() {
  std::mt19937 g(7);
  std::poisson_distribution<int> c(1500.0);
  std::vector<int> v(kPoints);
  for (int& y : v) y = c(g);
  return v;
}

std::string path_of(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// The suffix of the name picks the format, and a name with none of the three tested suffixes is
// written as XRDML. The counts are drawn once and shared, so the four files hold the same data. An
// existing file of that name is overwritten.
std::string write_file(const char* name) {
  static const std::vector<int> y = counts();
  const std::string p = path_of(name);
  std::ofstream o(p);
  // A million points have 999,999 steps between them, so the scan ends at 104.9999 and not at 105.
  const double end = kStart + kStep * (kPoints - 1);
  // Each formatted header must fit in 127 characters, or snprintf cuts it short. The UXD one is
  // the longest, at 100.
  char b[128];
  const std::string n(name);
  // Four decimals just hold the step of 0.0001; a step below 0.00005 would be written here as
  // 0.0000.
  if (n.ends_with(".cpi")) {
    std::snprintf(b, sizeof b, "SIETRONICS XRD SCAN\n%.4f\n%.4f\n%.4f\nCu\n1.54056\n1-1-2026\nSCANDATA\n", kStart, end,
                  kStep);
    o << b;
    for (int v : y) o << v << '\n';
  } else if (n.ends_with(".asc")) {
    std::snprintf(b, sizeof b, "*START\t\t=  %.4f\n*STOP\t\t=  %.4f\n*STEP\t\t=  %.4f\n*COUNT\t\t=  %d\n", kStart,
                  end, kStep, kPoints);
    o << "*TYPE\t\t=  Raw\n*GROUP_COUNT\t=  1\n*BEGIN\n*GROUP\t\t=  0\n*WAVE_LENGTH1\t=  1.540593\n" << b;
    // Four counts go on a line, the break coming after i = 3, 7 and so on. As kPoints is a
    // multiple of 4, the last count is already followed by a line break.
    for (int i = 0; i < kPoints; ++i) o << y[i] << (i % 4 == 3 ? "\n" : ",  ");
    o << "\n*END\n*EOF\n";
  } else if (n.ends_with(".uxd")) {
    std::snprintf(b, sizeof b, "_WL1=1.540600\n_STEPSIZE=%.6f\n_STEPTIME=1.0\n_DRIVE='COUPLED'\n_STEPCOUNT=%d\n_2THETA=%.6f\n", kStep,
                  kPoints, kStart);
    o << "_FILEVERSION=1\n_SAMPLE='bench'\n; (Data for Range number 1)\n" << b << "_COUNTS\n";
    for (int i = 0; i < kPoints; ++i) o << y[i] << (i % 8 == 7 ? "\n" : " ");
    o << '\n';
  } else {
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\" status=\"Completed\">\n"
         "<xrdMeasurement measurementType=\"Scan\" status=\"Completed\">\n"
         "<usedWavelength intended=\"K-Alpha 1\"><kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>"
         "<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2><ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>"
         "</usedWavelength>\n<scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"Gonio\" status=\"Completed\">\n"
         "<dataPoints>\n<positions axis=\"2Theta\" unit=\"deg\">";
    // No position is written per point: the two ends and the number of intensities fix the step,
    // 99.9999 / 999,999 = 0.0001.
    std::snprintf(b, sizeof b, "<startPosition>%.4f</startPosition><endPosition>%.4f</endPosition>", kStart, end);
    o << b << "</positions>\n<commonCountingTime unit=\"seconds\">1.0</commonCountingTime>\n"
      << "<intensities unit=\"counts\">";
    for (int i = 0; i < kPoints; ++i) o << (i ? " " : "") << y[i];
    o << "</intensities>\n</dataPoints>\n</scan>\n</xrdMeasurement>\n</xrdMeasurements>\n";
  }
  // The stream's destructor closes the file on return, so its buffer is flushed before a reader
  // opens the path.
  return p;
}

// The suffix of name selects the branch in write_file, format is the code handed to cardomex, and
// xylib_format is both the format name for load_file and the label of the benchmark.
struct Case {
  const char* name;
  int format;
  const char* xylib_format;
};
// The benchmark argument is an index into this table. A new row also needs a larger files array in
// file_of and a longer DenseRange on both benchmarks.
const Case cases[] = {{"telk_bench_1m.cpi", 12, "cpi"},
                      {"telk_bench_1m.asc", 15, "rigaku_dat"},
                      {"telk_bench_1m.uxd", 9, "uxd"},
                      {"telk_bench_1m.xrdml", 13, "xrdml"}};

// An empty entry means that the file has not been written in this process. Both benchmarks come
// here before their timed loops, so making the data is not timed and the two read the same file.
const std::string& file_of(int k) {
  static std::string files[4];
  if (files[k].empty()) files[k] = write_file(cases[k].name);
  return files[k];
}

void BM_Cardomex(benchmark::State& s) {
  const int k = static_cast<int>(s.range(0));
  const std::string f = file_of(k);
  s.SetLabel(cases[k].xylib_format);
  cardomex::Cardomex c;
  c.command_file_mode = true;
  // The limit has to be in place before allocate_arrays, and leaves room for twice the points in
  // the file.
  c.max_points = 2 * kPoints;
  cardomex::allocate_arrays(c);
  cardomex::init_param(c);
  for (auto _ : s) {
    // The counts go back to zero before each read because the check below looks at the first
    // pattern, pat[0].
    c.nb_patterns = c.nb_selected_patterns = 0;  // the program after a reset
    c.current_file = f;
    c.current_format = cases[k].format;
    cardomex::lecture_fichier(c);
    if (!c.data_read_ok || c.pat[0].nombre_de_points != kPoints) s.SkipWithError("cardomex did not read the file");
    benchmark::DoNotOptimize(c.pat[0].Y.data());
  }
}
BENCHMARK(BM_Cardomex)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Xylib(benchmark::State& s) {
  const int k = static_cast<int>(s.range(0));
  const std::string f = file_of(k);
  s.SetLabel(cases[k].xylib_format);
  for (auto _ : s) {
    // The unique_ptr owns the data set that load_file returns. It is freed at the end of the loop
    // body, so the time includes the release as well as the read.
    std::unique_ptr<xylib::DataSet> d(xylib::load_file(f, cases[k].xylib_format));
    if (d->get_block(0)->get_point_count() != kPoints) s.SkipWithError("xylib did not read the file");
    benchmark::DoNotOptimize(d.get());
  }
}
BENCHMARK(BM_Xylib)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
