// Our PNG files pass pngcheck and decode in PIL to exactly the pixels given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

namespace fs = std::filesystem;

// Checks the kit's picture writers by a round trip: pictures made here are written to a
// per-process temporary folder, decoded by PIL in a separate Python process, and compared channel
// by channel with the source pixels. PNG must match exactly, JPEG only within a noise limit, and a
// malformed picture must be refused. Pixels hold red in the low byte, then green, then blue.
wkit::Picture make(int w, int h, int kind) {
  wkit::Picture p{w, h, {}};
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned c = 0;
      // The divisor is at least 1, so a picture one pixel wide or high doesn't divide by zero. At
      // width 7, x = 3 gives red 3 * 255 / 6 = 127.
      if (kind == 0) c = unsigned(x * 255 / std::max(w - 1, 1)) | unsigned(y * 255 / std::max(h - 1, 1)) << 8 | 0x800000u;
      // The fixed seed gives the same noise on each run; unsigned arithmetic wraps, and the shift
      // keeps the upper 24 bits.
      if (kind == 1) c = (seed = seed * 1664525u + 1013904223u) >> 8;
      if (kind == 2) c = (x / 8 + y / 8) % 2 ? 0x0000ffu : 0xffffffu;  // red and white squares
      p.pixels.push_back(c & 0xffffffu);
    }
  return p;
}

// The RGB bytes PIL decodes from a picture file (empty when it cannot).
// The PNG check also insists on RGB mode, so no conversion hides a wrong type.
std::string decode_with_pil(const fs::path& dir, const std::string& file, bool convert) {
  const fs::path script = dir / "decode.py", raw = dir / "decoded.raw";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before Python reads it.
  std::ofstream(script) << "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                        << (convert ? "im = im.convert('RGB')\n" : "assert im.mode == 'RGB', im.mode\n")
                        << "open(sys.argv[2], 'wb').write(im.tobytes())\n";
  // Returning here on failure also avoids reading a decoded.raw left by an earlier case.
  if (platform::run_program({"/usr/bin/python3", script.string(), file, raw.string()}).exit_status != 0) return {};
  std::ifstream in(raw, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Png, PassesPngcheckAndDecodesToTheExactPixels) {
  const fs::path dir = fs::temp_directory_path() / ("telk_wkit_png_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const bool have_pngcheck = platform::file_exists("/usr/bin/pngcheck");
  const bool have_pil = platform::run_program({"/usr/bin/python3", "-c", "import PIL"}).exit_status == 0;
  if (!have_pngcheck || !have_pil) GTEST_SKIP() << "pngcheck or python3-pil is missing";
  struct Case {
    int w, h, kind;
  };
  for (const Case c : {Case{1, 1, 0}, Case{7, 5, 0}, Case{64, 48, 1}, Case{300, 17, 2}}) {
    const wkit::Picture pic = make(c.w, c.h, c.kind);
    const std::string png = (dir / "p.png").string();
    ASSERT_TRUE(wkit::write_png(png, pic));
    EXPECT_EQ(platform::run_program({"/usr/bin/pngcheck", "-q", png}).exit_status, 0) << c.w << "x" << c.h;
    const std::string bytes = decode_with_pil(dir, png, false);
    // Must stop the test on a mismatch, since the loop below indexes three bytes for each pixel.
    ASSERT_EQ(bytes.size(), pic.pixels.size() * 3);
    int wrong = 0;
    // The cast to uint8_t matters where char is signed: byte 0xff would otherwise compare as -1,
    // not 255.
    for (std::size_t i = 0; i < pic.pixels.size(); ++i)
      for (int k = 0; k < 3; ++k)
        wrong += std::uint8_t(bytes[3 * i + k]) != ((pic.pixels[i] >> (8 * k)) & 0xff);
    EXPECT_EQ(wrong, 0) << c.w << "x" << c.h;
  }
  fs::remove_all(dir);
}

// At quality 90 a smooth picture comes back from PIL at 40 dB or better.
TEST(Jpeg, QualityNinetyKeepsFortyDecibels) {
  const fs::path dir = fs::temp_directory_path() / ("telk_wkit_jpeg_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  if (platform::run_program({"/usr/bin/python3", "-c", "import PIL"}).exit_status != 0)
    GTEST_SKIP() << "python3-pil is missing";
  const wkit::Picture pic = make(160, 120, 0);
  const std::string jpg = (dir / "p.jpg").string();
  ASSERT_TRUE(wkit::write_jpeg(jpg, pic, 90));
  const std::string bytes = decode_with_pil(dir, jpg, true);
  ASSERT_EQ(bytes.size(), pic.pixels.size() * 3);
  double se = 0;
  for (std::size_t i = 0; i < pic.pixels.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const double d = double(std::uint8_t(bytes[3 * i + k])) - double((pic.pixels[i] >> (8 * k)) & 0xff);
      se += d * d;
    }
  const double mse = se / double(bytes.size());
  // An exact match would divide by zero, so it counts as 99 dB. The 40 dB limit allows a mean
  // squared error of about 6.5.
  const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  EXPECT_GE(psnr, 40.0);
  EXPECT_FALSE(wkit::write_jpeg(jpg, pic, 0));
  fs::remove_all(dir);
}

TEST(Png, RefusesAPictureWithoutItsPixelsAndWritesNothing) {
  const fs::path file = fs::temp_directory_path() / ("telk_wkit_bad_" + std::to_string(::getpid()) + ".png");
  // Clears any leftover, so the later existence check reflects only these calls.
  fs::remove(file);
  wkit::Picture bad = make(4, 4, 0);
  // Leaves 15 pixels for a 4 x 4 picture.
  bad.pixels.pop_back();
  EXPECT_FALSE(wkit::write_png(file.string(), bad));
  EXPECT_FALSE(wkit::write_png(file.string(), wkit::Picture{}));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(wkit::error_flag());
}

}  // namespace
