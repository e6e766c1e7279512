// Whether two lists hold the same set of keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace TELK_Math_General {

// Repeats ignored: the distinct keys of `a` in an open-addressed table twice
// as large as the list, each key of `b` looked up there and its place marked;
// the sets are equal when every key of `b` is found and every place marked.
// `hash` gives a key's 64 bits; the table takes its slot from their product
// with a large odd constant, high bits first.
template <class Key, class Hash>
bool Same_Key_Sets(std::span<const Key> a, std::span<const Key> b, Hash hash) {
  int bits = 4;
  while ((std::size_t{1} << bits) < 2 * a.size()) ++bits;
  const std::size_t mask = (std::size_t{1} << bits) - 1;
  struct Place {
    Key key{};
    bool used = false;
    bool marked = false;
  };
  std::vector<Place> table(mask + 1);
  auto slot_of = [&](const Key& k) {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash(k)) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
  };
  std::size_t distinct = 0, marked = 0;
  for (const Key& k : a) {
    std::size_t s = slot_of(k);
    while (table[s].used && !(table[s].key == k)) s = (s + 1) & mask;
    if (!table[s].used) {
      table[s] = {k, true, false};
      ++distinct;
    }
  }
  for (const Key& k : b) {
    std::size_t s = slot_of(k);
    while (table[s].used && !(table[s].key == k)) s = (s + 1) & mask;
    if (!table[s].used) return false;
    if (!table[s].marked) {
      table[s].marked = true;
      ++marked;
    }
  }
  return marked == distinct;
}

// The hash of a key of two words for Same_Key_Sets.
inline std::uint64_t Two_Word_Hash(const std::pair<std::uint64_t, std::uint64_t>& k) {
  return k.first * 0x9E3779B97F4A7C15ull ^ k.second * 0xC2B2AE3D27D4EB4Full;
}

}  // namespace TELK_Math_General
