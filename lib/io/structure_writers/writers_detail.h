// Helpers shared by the writers of this directory.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/maths/strings/text_helpers.h"

namespace writers_detail {

using text::strip;

// A text in exactly w columns: cut on the right or padded with blanks.
inline std::string fixed(std::string_view s, std::size_t w) { return text::fit(s, w); }

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Hall symbols of the settings whose CRYST1 symbol neither gemmi nor cctbx
// reads as the setting (generated: pdb_unread_symbols_data.cpp).
extern const std::vector<std::string_view> Pdb_Unread_Halls;

// Whether the record's Hermann-Mauguin symbol names its operators: a symbol
// ("Unknown" is none) that builds the same operator set modulo the lattice.
// A writer that keeps only the symbol of a group writes its operators when
// this is false.
bool symbol_names_group(const TELK_Crystallographic_Symmetry::Space_Group_Type& spg);

// A value with its s.u. as SetNum_Std writes it; without an s.u. the digits
// that read back as the value (as many for a negative value as for a
// positive one), at most `width` characters.
std::string value_text(float v, float s, std::size_t width = 13);

// .tkr header (title, cell, space group) and atom block; without a cell the
// commented conversion lines of anisotropic atoms are left out.
void tkr_header(std::ostream& out, const TELK_Crystal_Metrics::Cell_Type& cell,
                const TELK_Crystallographic_Symmetry::Space_Group_Type& spg,
                const std::optional<std::string>& title);
void tkr_atoms(std::ostream& out, std::span<const TELK_Atoms::Atom_Type> atoms,
               const TELK_Crystal_Metrics::Cell_Type* cell);

// Little-endian binary output through a buffer flushed in large blocks.
class Byte_Sink {
 public:
  explicit Byte_Sink(std::ostream& os) : os_(os) { buf_.reserve(kBlock + 64); }
  void text(std::string_view s) {
    buf_.append(s);
    spill();
  }
  void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v)); }
  void f32(float v) { put(std::bit_cast<std::uint32_t>(v)); }
  bool finish() {
    flush();
    return static_cast<bool>(os_);
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  void put(std::uint32_t u) {
    char b[4] = {static_cast<char>(u & 0xffu), static_cast<char>((u >> 8) & 0xffu),
                 static_cast<char>((u >> 16) & 0xffu), static_cast<char>((u >> 24) & 0xffu)};
    buf_.append(b, 4);
    spill();
  }
  void spill() {
    if (buf_.size() >= kBlock) flush();
  }
  void flush() {
    if (!buf_.empty()) os_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }
  std::ostream& os_;
  std::string buf_;
};

}  // namespace writers_detail
