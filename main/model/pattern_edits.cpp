#include "main/model/pattern_edits.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace Run_Model {
namespace {

template <class T>
void erase_block(std::vector<T>& v, int pattern) {
  if (pattern >= 1 && pattern <= static_cast<int>(v.size())) v.erase(v.begin() + (pattern - 1));
}

template <class T>
void grow_to(std::vector<T>& v, int n) {
  if (static_cast<int>(v.size()) < n) v.resize(static_cast<std::size_t>(n));
}

// Room for n pattern blocks; the blocks held stay as they are when it cannot
// be had (std::bad_alloc).
template <class T>
void room_for(std::vector<T>& v, int n) {
  if (static_cast<int>(v.capacity()) < n) v.reserve(static_cast<std::size_t>(n));
}

// Approximate bytes of one pattern column of the per-pattern run arrays
// (fixed rates, not the element sizes): per reflection row 121 when a
// column is added and 165 when one is removed, 24 per point, 4 per point
// more for the column of Y beyond its first two.
std::int64_t pattern_column_bytes(const Control_File_Model& m, bool beyond_two, std::int64_t per_row = 121) {
  const std::int64_t ref = std::max(m.Dims.MaxREFLX, 0), pts = std::max(m.Dims.MaxPOINT, 0);
  return per_row * ref + 24 * pts + (beyond_two ? 4 * pts : 0);
}

// The count follows the growth and the shrinking, and the release takes it
// back with the arrays.
void count_column(Control_File_Model& m, const char* what, std::int64_t bytes) {
  m.Allocated_Memory += bytes;
  m.Arrays.counted.emplace_back(what, bytes);
}

// Slots pattern..Npatt-1 take the blocks behind them; slot Npatt keeps its own.
template <class Get>
void move_forward(int pattern, int npatt, Get slot) {
  for (int k = pattern; k < npatt; ++k) slot(k) = slot(k + 1);
}

}  // namespace

bool Extend_Pattern_Arrays(Control_File_Model& m, int limit) {
  const int p = m.Npatt + 1;
  if (p > limit) {
    Write_Screen_Line(m,
                      " => Error increasing the number of Patterns. You "
                      "have the maximum possible!");
    return false;
  }
  // Room for the new column of every table first: the tables change only
  // when all of them can take it, and growing into the room cannot fail.
  try {
    room_for(m.Arrays.WGHT, p);
    room_for(m.Reflections, p);
    room_for(m.Scattering.Pattern, p);
    if (!m.Scattering.Atom.empty()) room_for(m.Scattering.Atom, p);
  } catch (const std::exception&) {
    Write_Screen_Line(m, " => Error Allocating the incremented Pattern Arrays");
    return false;
  }
  grow_to(m.Arrays.WGHT, p);
  grow_to(m.Reflections, p);
  grow_to(m.Scattering.Pattern, p);
  if (!m.Scattering.Atom.empty()) grow_to(m.Scattering.Atom, p);
  count_column(m, "pattern column added", pattern_column_bytes(m, m.Npatt >= 2));
  return true;
}

bool Copy_Pattern(Control_File_Model& m, int k, int limit) {
  const int p = m.Npatt + 1;
  if (k < 1 || k > m.Npatt) return false;
  if (p > limit) {
    Write_Screen_Line(m,
                      " => Error copying the Pattern. You already have the "
                      "maximum number of patterns allowed!");
    return false;
  }
  // Taken by value first: growing the tables may move what they hold.
  const Pattern_Record source = m.Pattern(k);
  m.Pattern(p) = source;
  for (int n = 1; n <= static_cast<int>(m.in_pattern.size()); ++n) {
    const Phase_Pattern_Record in = m.In_Pattern(n, k);
    m.In_Pattern(n, p) = in;
  }
  if (!Extend_Pattern_Arrays(m, limit)) return false;
  auto column = [k, p](auto& v) {
    if (static_cast<int>(v.size()) >= p) v[static_cast<std::size_t>(p - 1)] = v[static_cast<std::size_t>(k - 1)];
  };
  column(m.Arrays.WGHT);
  column(m.Reflections);
  column(m.Scattering.Pattern);
  column(m.Scattering.Atom);
  return true;
}

bool Reduce_Pattern_Arrays(Control_File_Model& m, int pattern) {
  if (m.Npatt <= 1) {
    Write_Screen_Line(m,
                      " => Error decreasing the number of Patterns. You "
                      "have 0 Patterns to delete!");
    return false;
  }
  // The weighting record goes with its pattern: the later ones keep theirs.
  erase_block(m.Arrays.WGHT, pattern);
  erase_block(m.Reflections, pattern);
  erase_block(m.Scattering.Pattern, pattern);
  erase_block(m.Scattering.Atom, pattern);
  count_column(m, "pattern column removed", -pattern_column_bytes(m, m.Npatt >= 3, 165));
  return true;
}

void Delete_Pattern(Control_File_Model& m, int pattern) {
  const int npatt = m.Npatt;
  if (pattern >= 1 && pattern < npatt) {
    // Whole records move: every setting of a pattern follows it.
    move_forward(pattern, npatt, [&m](int k) -> Pattern_Record& { return m.Pattern(k); });
    for (int n = 1; n <= static_cast<int>(m.in_pattern.size()); ++n)
      move_forward(pattern, npatt, [&m, n](int k) -> Phase_Pattern_Record& { return m.In_Pattern(n, k); });
  }
  Reduce_Pattern_Arrays(m, pattern);
}

}  // namespace Run_Model
