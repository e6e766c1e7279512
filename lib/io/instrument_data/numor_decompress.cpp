// Built-in decoders of compressed numors: Unix compress (LZW) and gzip.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "lib/io/instrument_data/instrument_data.h"

namespace TELK_Instrument_Data {

namespace {

// Unix compress: codes of 9..maxbits bits, least significant bit first,
// written in groups of eight codes; a change of width or a clear code skips
// to the end of the current group.
bool unlzw(std::span<const std::uint8_t> in, std::string& out, std::string& message) {
  if (in.size() < 3) {
    message = "Truncated compress header";
    return false;
  }
  const int maxbits = in[2] & 0x1f;
  const bool block_mode = (in[2] & 0x80) != 0;
  if (maxbits < 9 || maxbits > 16) {
    message = "Unsupported compress code width: " + std::to_string(maxbits) + " bits";
    return false;
  }
  if ((in[2] & 0x60) != 0) {
    message = "Unknown flags in the compress header";
    return false;
  }
  const std::uint8_t* data = in.data() + 3;
  const std::size_t data_size = in.size() - 3;
  const std::uint64_t total_bits = static_cast<std::uint64_t>(data_size) * 8;
  const int maxmaxcode = 1 << maxbits;
  // Every code of the table stands for out[start, start + length): the
  // string of the code before it and the first byte that came after it.
  std::vector<std::size_t> start(static_cast<std::size_t>(maxmaxcode));
  std::vector<std::size_t> length(static_cast<std::size_t>(maxmaxcode));

  int n_bits = 9;
  int maxcode = (1 << n_bits) - 1;
  int free_ent = block_mode ? 257 : 256;
  int oldcode = -1;
  std::size_t prev_start = 0, prev_length = 0;  // the string of oldcode in out
  std::uint64_t bitpos = 0;
  std::uint64_t group_start = 0;
  auto skip_group = [&]() {
    const std::uint64_t group = static_cast<std::uint64_t>(n_bits) * 8;
    const std::uint64_t used = bitpos - group_start;
    if (used % group) bitpos += group - used % group;
    group_start = bitpos;
  };
  // The output grows to what the ratio so far predicts for the whole stream.
  out.resize(std::max<std::size_t>(in.size() * 4, 4096));
  char* buf = out.data();
  std::size_t used = 0;
  auto grow = [&](std::size_t n) {
    const std::uint64_t read = std::max<std::uint64_t>(bitpos / 8, 1);
    const double ratio = static_cast<double>(used) / static_cast<double>(read);
    const auto predicted = static_cast<std::size_t>(1.1 * ratio * static_cast<double>(data_size)) + 4096;
    out.resize(std::max({predicted, out.size() + out.size() / 4, used + n}));
    buf = out.data();
  };
  // Room for n more bytes of output.
  auto reserve = [&](std::size_t n) {
    if (used + n > out.size()) [[unlikely]]
      grow(n);
  };
  while (true) {
    if (free_ent > maxcode && n_bits < maxbits) {
      skip_group();
      ++n_bits;
      maxcode = n_bits == maxbits ? maxmaxcode : (1 << n_bits) - 1;
    }
    if (bitpos + static_cast<std::uint64_t>(n_bits) > total_bits) break;
    const std::size_t byte = static_cast<std::size_t>(bitpos >> 3);
    std::uint32_t word = data[byte];
    if (byte + 2 < data_size) [[likely]] {
      word |= static_cast<std::uint32_t>(data[byte + 1]) << 8 | static_cast<std::uint32_t>(data[byte + 2]) << 16;
    } else if (byte + 1 < data_size) {
      word |= static_cast<std::uint32_t>(data[byte + 1]) << 8;
    }
    const int code = static_cast<int>((word >> (bitpos & 7)) & ((1u << n_bits) - 1));
    bitpos += static_cast<std::uint64_t>(n_bits);

    if (oldcode == -1) {
      if (code >= 256) {
        message = "Bad first code " + std::to_string(code) + " in the compressed stream";
        return false;
      }
      reserve(1);
      prev_start = used;
      prev_length = 1;
      buf[used++] = static_cast<char>(code);
      oldcode = code;
      continue;
    }
    if (code == 256 && block_mode) {
      skip_group();
      n_bits = 9;
      maxcode = (1 << n_bits) - 1;
      free_ent = 257;
      oldcode = -1;
      continue;
    }
    if (code > free_ent) {
      message = "Code " + std::to_string(code) + " beyond the next free code " + std::to_string(free_ent) +
                " in the compressed stream";
      return false;
    }
    const std::size_t cur = used;
    std::size_t len;
    if (code < 256) {
      reserve(1);
      buf[used] = static_cast<char>(code);
      len = 1;
    } else if (code < free_ent) {
      len = length[static_cast<std::size_t>(code)];
      reserve(len + 16);
      const char* from = buf + start[static_cast<std::size_t>(code)];
      if (len <= 16) {
        // Sixteen bytes at once (read before written: the tail may overlap);
        // those past len are overwritten later or cut at the end.
        char run[16];
        std::memcpy(run, from, 16);
        std::memcpy(buf + used, run, 16);
      } else {
        std::memcpy(buf + used, from, len);
      }
    } else {
      // The code being defined: the string of oldcode and its own first byte.
      if (free_ent >= maxmaxcode) {
        message = "Code beyond the table in the compressed stream";
        return false;
      }
      len = prev_length + 1;
      reserve(len);
      std::memcpy(buf + used, buf + prev_start, prev_length);
      buf[used + prev_length] = buf[prev_start];
    }
    used += len;
    if (free_ent < maxmaxcode) {
      start[static_cast<std::size_t>(free_ent)] = prev_start;
      length[static_cast<std::size_t>(free_ent)] = prev_length + 1;
      ++free_ent;
    }
    prev_start = cur;
    prev_length = len;
    oldcode = code;
  }
  out.resize(used);
  return true;
}

// gzip through zlib, straight into the output; members written one after
// another are all decoded.
bool gunzip(std::span<const std::uint8_t> in, std::string& out, std::string& message) {
  z_stream s;
  std::memset(&s, 0, sizeof s);
  if (inflateInit2(&s, 15 + 16) != Z_OK) {
    message = "zlib could not be initialised";
    return false;
  }
  // First guess of the size: the last member's length field (the size modulo
  // 2^32), within what deflate can reach from these bytes.
  std::size_t guess = in.size() * 4;
  if (in.size() >= 18) {
    const std::uint8_t* t = in.data() + in.size() - 4;
    const std::size_t isize = t[0] | std::size_t{t[1]} << 8 | std::size_t{t[2]} << 16 | std::size_t{t[3]} << 24;
    if (isize >= in.size() && isize / 1032 <= in.size()) guess = isize;
  }
  out.assign(std::max<std::size_t>(guess, 4096) + 1, '\0');
  std::size_t used = 0;
  std::size_t pos = 0;  // input consumed; zlib is given at most 1 GB at a time
  int rc = Z_OK;
  while (true) {
    if (used == out.size()) out.resize(out.size() * 2);
    const std::size_t room = std::min<std::size_t>(out.size() - used, 1u << 30);
    const std::size_t give = std::min<std::size_t>(in.size() - pos, 1u << 30);
    s.next_in = const_cast<Bytef*>(in.data() + pos);
    s.avail_in = static_cast<uInt>(give);
    s.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    s.avail_out = static_cast<uInt>(room);
    rc = inflate(&s, Z_NO_FLUSH);
    pos += give - s.avail_in;
    used += room - s.avail_out;
    if (rc == Z_STREAM_END) {
      if (in.size() - pos >= 2 && in[pos] == 0x1f && in[pos + 1] == 0x8b) {
        inflateReset(&s);
        continue;
      }
      break;
    }
    if (rc != Z_OK) break;
    if (pos == in.size() && s.avail_out != 0) {
      rc = Z_BUF_ERROR;
      break;
    }
  }
  inflateEnd(&s);
  if (rc != Z_STREAM_END) {
    message = rc == Z_BUF_ERROR ? "Truncated gzip stream"
                                : std::string("Damaged gzip stream: ") + (s.msg ? s.msg : "inflate failed");
    out.clear();
    return false;
  }
  out.resize(used);
  return true;
}

}  // namespace

bool Decompress_Numor_Data(std::span<const std::uint8_t> in, std::string& out, std::string& message) {
  message.clear();
  out.clear();
  try {
    bool ok = false;
    if (in.size() >= 2 && in[0] == 0x1f && in[1] == 0x9d) {
      ok = unlzw(in, out, message);
    } else if (in.size() >= 2 && in[0] == 0x1f && in[1] == 0x8b) {
      ok = gunzip(in, out, message);
    } else {
      message = "Neither a compress nor a gzip stream";
    }
    if (!ok) out.clear();
    return ok;
  } catch (const std::exception& e) {
    out.clear();
    message = std::string("Decompression failed: ") + e.what();
    return false;
  }
}

}  // namespace TELK_Instrument_Data
