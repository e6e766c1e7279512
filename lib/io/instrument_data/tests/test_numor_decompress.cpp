// The built-in decoders against Debian's compress (ncompress) and gzip.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "lib/io/instrument_data/instrument_data.h"
#include "platform/os.h"
#include "tests/support/temp_dir.h"

namespace {

using TELK_Instrument_Data::Decompress_Numor_Data;

std::string slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream closes at the end of the statement, so a tool started next finds the whole file on
// disk.
void spit(const std::string& f, const std::string& d) { std::ofstream(f, std::ios::binary) << d; }

// Passes the bytes as a view without copying them, so data must stay alive for the length of the
// call.
bool decode(const std::string& data, std::string& out, std::string& msg) {
  return Decompress_Numor_Data({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, out, msg);
}

// The tool name goes in as the script's $1, with "sh" filling $0. A missing tool lets a test skip
// instead of fail.
bool have(const char* tool) { return platform::run_program({"sh", "-c", "command -v \"$1\" >/dev/null", "sh", tool}).exit_status == 0; }

// A numor-like text: blocks of integers with a drifting range.
std::string numor_text(std::size_t bytes, unsigned seed) {
  // A fixed seed gives the same text on every run, so a failure can be repeated.
  std::mt19937 g(seed);
  std::string s;
  while (s.size() < bytes) {
    s += "IIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIII\n";
    for (int l = 0; l < 50; ++l) {
      for (int i = 0; i < 10; ++i) {
        // The range grows with the text: at 100000 bytes it is 1 + 100, giving values 0 to 100. It
        // stays at or below 50000, so a number has at most five digits and fits its 8 columns.
        std::string v = std::to_string(g() % (1u + (s.size() / 1000) % 50000));
        s += std::string(8 - v.size(), ' ') + v;
      }
      s += '\n';
    }
  }
  // Cuts the last block so that the size is exact; the text may end in the middle of a line.
  s.resize(bytes);
  return s;
}

TEST(NumorDecompress, CompressWidthsAndGzipMatchTheOriginal) {
  if (!have("compress") || !have("gzip")) GTEST_SKIP() << "compress or gzip missing";
  test_support::TempDir dir("telk_unz");
  const std::string original = numor_text(600000, 7);
  // Each pass limits the code width to another number of bits, so the decoder has to stop widening
  // its codes at different points.
  for (int bits = 10; bits <= 16; ++bits) {
    const std::string f = dir.file("run" + std::to_string(bits));
    spit(f, original);
    // compress replaces the file by one ending in .Z; -f makes it do so even where nothing is
    // gained.
    ASSERT_EQ(platform::run_program({"compress", "-f", "-b", std::to_string(bits), f}).exit_status, 0);
    const std::string z = slurp(f + ".Z");
    std::string out, msg;
    ASSERT_TRUE(decode(z, out, msg)) << bits << ": " << msg;
    // Comparing inside EXPECT_TRUE keeps a failure from printing both texts of 600000 bytes.
    EXPECT_TRUE(out == original) << "compress -b " << bits;
    // gzip also unpacks .Z files, which gives a second decoder to compare with. The shell is there
    // for the redirection.
    ASSERT_EQ(platform::run_program({"sh", "-c", "gzip -dc \"$1\" > \"$2\"", "sh", f + ".Z", f + ".ref"}).exit_status, 0);
    EXPECT_TRUE(out == slurp(f + ".ref")) << "gzip -dc of compress -b " << bits;
  }
  const std::string g = dir.file("rungz");
  spit(g, original);
  ASSERT_EQ(platform::run_program({"gzip", "-f", g}).exit_status, 0);
  std::string out, msg;
  ASSERT_TRUE(decode(slurp(g + ".gz"), out, msg)) << msg;
  EXPECT_TRUE(out == original);
  // An empty file compressed.
  spit(g, "");
  ASSERT_EQ(platform::run_program({"gzip", "-f", g}).exit_status, 0);
  // out still holds the long text from before, so finding it empty also shows that decoding
  // replaces old contents.
  ASSERT_TRUE(decode(slurp(g + ".gz"), out, msg)) << msg;
  EXPECT_TRUE(out.empty());
}

TEST(NumorDecompress, FiftyMegabytesWithTableResets) {
  if (!have("compress")) GTEST_SKIP() << "compress missing";
  test_support::TempDir dir("telk_unz");
  // Text, then bytes that compress badly, then text: the ratio falls and the
  // coder clears its table.
  std::string original = numor_text(20u << 20, 11);
  // The noise is 10 MiB between two texts of 20 MiB, 52428800 bytes in all.
  std::mt19937 g(5);
  for (std::size_t i = 0; i < (10u << 20); ++i) original += static_cast<char>(g() & 0xff);
  original += numor_text(20u << 20, 13);
  const std::string f = dir.file("big");
  spit(f, original);
  ASSERT_EQ(platform::run_program({"compress", "-f", f}).exit_status, 0);
  std::string out, msg;
  ASSERT_TRUE(decode(slurp(f + ".Z"), out, msg)) << msg;
  EXPECT_EQ(out.size(), original.size());
  EXPECT_TRUE(out == original);
}

TEST(NumorDecompress, DamagedStreamsFailCleanly) {
  std::string out, msg;
  const std::string lzw = {'\x1f', '\x9d'};
  struct Case {
    const char* what;
    std::string data;
    const char* message;
  };
  // Codes of 9 bits, least significant first: 'A' (65) then 300, with 257
  // the next free code.
  std::string beyond = lzw + '\x90';
  {
    // The two codes take 18 bits, spread over three bytes with the lowest first: 65 + 300 * 512 =
    // 153665 = 0x25841, giving 0x41, 0x58, 0x02.
    const unsigned long long bits = 65ull | (300ull << 9);
    for (int i = 0; i < 3; ++i) beyond += static_cast<char>((bits >> (8 * i)) & 0xff);
  }
  // The low five bits of the third byte are the greatest code width: 0x91 gives 17 and 0x88 gives
  // 8. The gzip case is a full ten-byte header with no data after it; its length is passed
  // explicitly because the string contains zero bytes.
  const std::vector<Case> cases = {
      {"17-bit header", lzw + '\x91' + "abc", "Unsupported compress code width: 17 bits"},
      {"8-bit header", lzw + '\x88' + "abc", "Unsupported compress code width: 8 bits"},
      {"header only two bytes", lzw, "Truncated compress header"},
      {"not compressed", "plain text", "Neither a compress nor a gzip stream"},
      {"code beyond the next free code", beyond, "Code 300 beyond the next free code 257 in the compressed stream"},
      {"truncated gzip", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10), "Truncated gzip stream"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(decode(c.data, out, msg)) << c.what;
    EXPECT_EQ(msg, c.message) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
  // Truncating or flipping bytes of real streams never crashes; a damaged
  // gzip stream is refused.
  if (!have("gzip")) return;
  test_support::TempDir dir("telk_unz");
  const std::string f = dir.file("t");
  spit(f, numor_text(20000, 3));
  // Without -k gzip would remove the plain file, which compress needs further down.
  ASSERT_EQ(platform::run_program({"gzip", "-f", "-k", f}).exit_status, 0);
  const std::string gz = slurp(f + ".gz");
  EXPECT_FALSE(decode(gz.substr(0, gz.size() / 2), out, msg));
  std::string bad = gz;
  // A gzip stream ends with four bytes of CRC and four of length, so the sixth byte from the end
  // lies within the CRC.
  bad[bad.size() - 6] ^= 0x55;  // the CRC no longer matches
  EXPECT_FALSE(decode(bad, out, msg));
  if (!have("compress")) return;
  ASSERT_EQ(platform::run_program({"compress", "-f", f}).exit_status, 0);
  const std::string z = slurp(f + ".Z");
  // Cuts start at 3 to keep the header whole. Results are not checked: this format has no
  // checksum, so a shortened stream may still decode to a shorter text.
  for (std::size_t cut = 3; cut < z.size(); cut += 97) decode(z.substr(0, cut), out, msg);
  std::mt19937 g(1);
  for (int i = 0; i < 200; ++i) {
    std::string d = z;
    // The first three bytes are spared, so the damage falls on the codes and not on the header.
    // Passing means that every call returns.
    d[3 + g() % (d.size() - 3)] = static_cast<char>(g());
    decode(d, out, msg);
  }
}

}  // namespace
