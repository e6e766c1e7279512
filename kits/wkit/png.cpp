// PNG writer on zlib: 8-bit RGB, each row filtered with the filter (none,
// sub, up) that gives the smallest sum of magnitudes.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "platform/os.h"
#include "kits/wkit/kit_state.h"

namespace wkit {

namespace {

// Most significant byte first, as PNG fields need: 0x00000102 gives the bytes 00 00 01 02.
void put32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xff));
}

void chunk(std::string& out, const char type[4], const std::string& data) {
  // The length counts the data alone, while the checksum runs over type and data together, which
  // is why the two are joined in body.
  put32(out, std::uint32_t(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  put32(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

long cost(const std::string& row) {
  long sum = 0;
  // Read as signed, a byte 0xff costs 1 and not 255, so small steps down rate as cheaply as small
  // steps up.
  for (char c : row) sum += std::abs(int(static_cast<signed char>(c)));
  return sum;
}

std::string filtered_rows(const Picture& p) {
  const std::size_t stride = std::size_t(p.width) * 3;
  // The row above the first one counts as zeros, as the up filter expects.
  std::string raw, prev(stride, '\0'), cur(stride, '\0');
  raw.reserve((stride + 1) * std::size_t(p.height));
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const unsigned c = p.pixels[std::size_t(y) * p.width + x];
      cur[3 * x] = char(c & 0xff), cur[3 * x + 1] = char((c >> 8) & 0xff), cur[3 * x + 2] = char((c >> 16) & 0xff);
    }
    std::array<std::string, 3> f = {cur, cur, cur};
    for (std::size_t i = 0; i < stride; ++i) {
      // Differences wrap modulo 256 and the decoder adds them back the same way. Three bytes back
      // is the same channel of the pixel to the left.
      f[1][i] = char(cur[i] - (i >= 3 ? cur[i - 3] : 0));
      f[2][i] = char(cur[i] - prev[i]);
    }
    int best = 0;
    for (int k = 1; k < 3; ++k)
      if (cost(f[k]) < cost(f[best])) best = k;
    // The index doubles as PNG's filter number: 0 none, 1 sub, 2 up. Ties keep the lower one.
    raw.push_back(char(best));
    raw += f[best];
    // The unfiltered row is kept, since the up filter works on original bytes.
    prev.swap(cur);
  }
  return raw;
}

}  // namespace

bool write_png(const std::string& path, const Picture& p) {
  if (p.width < 1 || p.height < 1 || p.pixels.size() != std::size_t(p.width) * std::size_t(p.height)) {
    detail::set_error("write_png: the picture has no pixels or the wrong number of them");
    return false;
  }
  const std::string raw = filtered_rows(p);
  // The worst-case size; compress2 writes the real one back, and the resize cuts to it.
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                uLong(raw.size()), 6) != Z_OK) {
    detail::set_error("write_png: compression failed");
    return false;
  }
  packed.resize(size);
  std::string ihdr;
  put32(ihdr, std::uint32_t(p.width));
  put32(ihdr, std::uint32_t(p.height));
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, adaptive filters, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  std::string why;
  if (!platform::replace_file(path, png, &why)) {
    detail::set_error("write_png: " + why);
    return false;
  }
  return true;
}

}  // namespace wkit
