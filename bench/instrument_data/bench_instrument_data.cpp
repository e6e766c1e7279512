// Reading a large SL1 numor and decoding its compressed copies.  The numor
// (100 frames of 16,384 pixels, about 15 MB) is written to TELK_BENCH_SL1
// and compressed beside it (TELK_BENCH_SL1.Z, TELK_BENCH_SL1.gz) on the first
// run.  zlib's inflate of the gzip copy into a ready buffer is the anchor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <zlib.h>

#include "lib/io/instrument_data/instrument_data.h"
#include "platform/os.h"

namespace {

using namespace TELK_Instrument_Data;

// Both sizes go into the numor's header (iv[6] and iv[23]), and BM_Read_SXTAL_Numor_SL1 expects
// kFrames columns back.
constexpr int kFrames = 100, kPixels = 16384;

// Right-aligns each integer in eight columns on a single line without wrapping, so {80, 0} gives
// 80 and 0 ending in columns 8 and 16. A value of more than eight characters would shift the
// columns after it.
std::string counts_line(std::initializer_list<int> v) {
  std::string s;
  char b[16];
  for (int x : v) {
    std::snprintf(b, sizeof b, "%8d", x);
    s += b;
  }
  return s + "\n";
}

void write_block_values(std::string& s, const std::vector<int>& v) {
  char b[16];
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::snprintf(b, sizeof b, "%8d", v[i]);
    s += b;
    // Ten values a line; the second test ends a short last line, and the two joined by "or" add
    // just one newline when the size is a multiple of ten. The 31 header integers give lines of
    // 10, 10, 10 and 1.
    if (i % 10 == 9 || i + 1 == v.size()) s += '\n';
  }
}

const std::string& numor_path() {
  // The static is initialised by the first call, which also writes the files if need be; later
  // calls just return the path.
  static const std::string path = [] {
    std::string p = platform::get_env("TELK_BENCH_SL1").value_or("/tmp/telk_bench_sl1.num");
    // One missing file rebuilds all three, which keeps the compressed copies in step with the
    // text. Existing files are reused unread, so delete them after changing the generator below.
    if (!platform::file_exists(p) || !platform::file_exists(p + ".Z") || !platform::file_exists(p + ".gz")) {
      std::mt19937 g(1);
      std::string s;
      const std::string R(80, 'R'), A(80, 'A'), S(80, 'S'), F(80, 'F'), I(80, 'I');
      s += R + "\n" + counts_line({1234, 0, 0});
      // The text has to fill the 80 characters announced before it: 18 + 62 here, 72 + 8 in the
      // next block.
      s += A + "\n" + counts_line({80, 0}) + std::string("SL1 bench     user") + std::string(62, ' ') + "\n";
      s += A + "\n" + counts_line({80, 0}) + std::string(72, ' ') + "omega   \n";
      std::vector<int> iv(31, 0);
      iv[1] = 2, iv[4] = 3, iv[6] = kFrames, iv[23] = kPixels;
      s += I + "\n" + counts_line({31, 0});
      write_block_values(s, iv);
      s += F + "\n" + counts_line({50, 0});
      // Ten lines of five reals make up the 50 announced above; change both together.
      for (int i = 0; i < 10; ++i) s += "   1.0000000E+00   2.0000000E+00   3.0000000E+00   4.0000000E+00   5.0000000E+00\n";
      std::vector<int> c(kPixels);
      for (int f = 1; f <= kFrames; ++f) {
        s += S + "\n" + counts_line({f, 0, 0, 0, 0, 0});
        s += F + "\n" + counts_line({6, 0});
        s += "   1.0000000E+03   5.0000000E+04   1.2345000E+05   1.0000000E+04   2.0000000E+04\n";
        s += "   3.0000000E+04\n";
        // Taking the remainder of the raw generator output, seeded with 1, gives the same counts
        // with every standard library. They stay between 0 and 2999, at most four digits of the
        // eight columns.
        for (auto& x : c) x = static_cast<int>(g() % 3000);
        s += I + "\n" + counts_line({kPixels, 0});
        write_block_values(s, c);
      }
      // The text must be in place before the compressors run, as both read it from p. Their -c
      // option writes to standard output and leaves p itself alone.
      platform::replace_file(p, s);
      platform::delete_file(p + ".Z");
      platform::run_program({"compress", "-c", p}, p + ".Z");
      platform::delete_file(p + ".gz");
      platform::run_program({"gzip", "-c", p}, p + ".gz");
    }
    return p;
  }();
  return path;
}

void BM_Read_SXTAL_Numor_SL1(benchmark::State& st) {
  SXTAL_Numor_Type n;
  for (auto _ : st) {
    Read_SXTAL_Numor(numor_path(), "SL1", n);
    benchmark::DoNotOptimize(n.Counts.data());
  }
  // Checked once after the loop: the error flag is shared by the module, and the column count also
  // catches a numor read only in part.
  if (Err_Instrument_Data || n.Counts.cols() != kFrames) st.SkipWithError(Err_Instrument_Data_Mess.c_str());
}
BENCHMARK(BM_Read_SXTAL_Numor_SL1)->Unit(benchmark::kMillisecond);

void BM_Decompress_SL1_Z(benchmark::State& st) {
  std::ifstream in(numor_path() + ".Z", std::ios::binary);
  const std::string z((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out, msg;
  for (auto _ : st) {
    const bool ok = Decompress_Numor_Data({reinterpret_cast<const std::uint8_t*>(z.data()), z.size()}, out, msg);
    benchmark::DoNotOptimize(ok);
  }
  // The result of each call is only kept from being optimised away; failure is judged here by an
  // output left empty.
  if (out.empty()) st.SkipWithError(msg.c_str());
}
BENCHMARK(BM_Decompress_SL1_Z)->Unit(benchmark::kMillisecond);

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_Decompress_SL1_GZ(benchmark::State& st) {
  const std::string z = slurp(numor_path() + ".gz");
  std::string out, msg;
  for (auto _ : st) {
    const bool ok = Decompress_Numor_Data({reinterpret_cast<const std::uint8_t*>(z.data()), z.size()}, out, msg);
    benchmark::DoNotOptimize(ok);
  }
  if (out.empty()) st.SkipWithError(msg.c_str());
}
BENCHMARK(BM_Decompress_SL1_GZ)->Unit(benchmark::kMillisecond);

// zlib alone: one inflate of the gzip copy into a buffer of the right size.
void BM_Zlib_Inflate_SL1_GZ(benchmark::State& st) {
  const std::string z = slurp(numor_path() + ".gz");
  // The uncompressed size comes from the numor itself, so one inflate call has room for the whole
  // result and no buffer growth is timed.
  std::string out(slurp(numor_path()).size(), '\0');
  int rc = Z_OK;
  for (auto _ : st) {
    z_stream s{};
    // 15 is zlib's largest window, and adding 16 makes it expect a gzip header and trailer instead
    // of its own.
    inflateInit2(&s, 15 + 16);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
    s.avail_in = static_cast<uInt>(z.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&s, Z_FINISH);
    inflateEnd(&s);
    benchmark::DoNotOptimize(out.data());
  }
  // With Z_FINISH, inflate returns Z_STREAM_END only once the whole stream is decoded; an output
  // buffer too small would give another code.
  if (rc != Z_STREAM_END) st.SkipWithError("inflate failed");
}
BENCHMARK(BM_Zlib_Inflate_SL1_GZ)->Unit(benchmark::kMillisecond);

}  // namespace
