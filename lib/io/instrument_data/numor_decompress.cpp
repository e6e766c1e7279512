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
  const std::uint64_t total_bits = static_cast<std::uint64_t>(in.size() - 3) * 8;
  const int maxmaxcode = 1 << maxbits;
  std::vector<std::uint16_t> prefix(static_cast<std::size_t>(maxmaxcode));
  std::vector<std::uint8_t> suffix(static_cast<std::size_t>(maxmaxcode));
  for (int i = 0; i < 256; ++i) suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> stack(static_cast<std::size_t>(maxmaxcode) + 1);

  int n_bits = 9;
  int maxcode = (1 << n_bits) - 1;
  int free_ent = block_mode ? 257 : 256;
  int oldcode = -1;
  std::uint8_t finchar = 0;
  std::uint64_t bitpos = 0;
  std::uint64_t group_start = 0;
  auto skip_group = [&]() {
    const std::uint64_t group = static_cast<std::uint64_t>(n_bits) * 8;
    const std::uint64_t used = bitpos - group_start;
    if (used % group) bitpos += group - used % group;
    group_start = bitpos;
  };
  out.assign(std::max<std::size_t>(in.size() * 3, 4096), '\0');
  std::size_t used = 0;
  while (true) {
    if (free_ent > maxcode && n_bits < maxbits) {
      skip_group();
      ++n_bits;
      maxcode = n_bits == maxbits ? maxmaxcode : (1 << n_bits) - 1;
    }
    if (bitpos + static_cast<std::uint64_t>(n_bits) > total_bits) break;
    const std::size_t byte = static_cast<std::size_t>(bitpos >> 3);
    std::uint32_t word = data[byte];
    if (byte + 1 < in.size() - 3) word |= static_cast<std::uint32_t>(data[byte + 1]) << 8;
    if (byte + 2 < in.size() - 3) word |= static_cast<std::uint32_t>(data[byte + 2]) << 16;
    const int code = static_cast<int>((word >> (bitpos & 7)) & ((1u << n_bits) - 1));
    bitpos += static_cast<std::uint64_t>(n_bits);

    if (oldcode == -1) {
      if (code >= 256) {
        message = "Bad first code " + std::to_string(code) + " in the compressed stream";
        return false;
      }
      finchar = static_cast<std::uint8_t>(code);
      oldcode = code;
      if (used + 1 > out.size()) out.resize(std::max<std::size_t>(out.size() * 2, 4096));
      out[used++] = static_cast<char>(finchar);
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
    std::size_t sp = 0;
    int c = code;
    if (code == free_ent) {
      if (free_ent >= maxmaxcode) {
        message = "Code beyond the table in the compressed stream";
        return false;
      }
      stack[sp++] = finchar;
      c = oldcode;
    }
    while (c >= 256) {
      stack[sp++] = suffix[static_cast<std::size_t>(c)];
      c = prefix[static_cast<std::size_t>(c)];
    }
    finchar = suffix[static_cast<std::size_t>(c)];
    stack[sp++] = finchar;
    if (used + sp > out.size()) out.resize(std::max(out.size() * 2, used + sp));
    char* dst = out.data() + used;
    for (std::size_t i = 0; i < sp; ++i) dst[i] = static_cast<char>(stack[sp - 1 - i]);
    used += sp;
    if (free_ent < maxmaxcode) {
      prefix[static_cast<std::size_t>(free_ent)] = static_cast<std::uint16_t>(oldcode);
      suffix[static_cast<std::size_t>(free_ent)] = finchar;
      ++free_ent;
    }
    oldcode = code;
  }
  out.resize(used);
  return true;
}

// gzip through zlib; members written one after another are all decoded.
bool gunzip(std::span<const std::uint8_t> in, std::string& out, std::string& message) {
  z_stream s;
  std::memset(&s, 0, sizeof s);
  if (inflateInit2(&s, 15 + 16) != Z_OK) {
    message = "zlib could not be initialised";
    return false;
  }
  out.clear();
  s.next_in = const_cast<Bytef*>(in.data());
  s.avail_in = static_cast<uInt>(in.size());
  char buf[1 << 16];
  int rc = Z_OK;
  while (true) {
    s.next_out = reinterpret_cast<Bytef*>(buf);
    s.avail_out = sizeof buf;
    rc = inflate(&s, Z_NO_FLUSH);
    out.append(buf, sizeof buf - s.avail_out);
    if (rc == Z_STREAM_END) {
      if (s.avail_in >= 2 && s.next_in[0] == 0x1f && s.next_in[1] == 0x8b) {
        inflateReset(&s);
        continue;
      }
      break;
    }
    if (rc != Z_OK) break;
    if (s.avail_in == 0 && s.avail_out != 0) {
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
