// TELK_Math_General: index sorts, string sort and exchange routines.
#include <algorithm>
#include <array>

#include "lib/maths/general/math_general.h"
#include "lib/maths/general/math_general_detail.h"
#include "platform/os.h"

namespace TELK_Math_General {

namespace {
// Quicksort of an index list by key, median of three, insertion below 8
// elements, explicit stack of pending ranges.
template <class T>
void index_sort(std::span<const T> arr, int n, std::vector<int>& indx) {
  Init_Err_MathGen();
  // The count is clipped to the keys present. Below one, indx is left as it was; otherwise it only
  // grows, and entries past n keep their old values.
  n = std::min(n, static_cast<int>(arr.size()));
  if (n < 1) return;
  if (indx.size() < static_cast<std::size_t>(n)) indx.resize(static_cast<std::size_t>(n));
  // Positions and stored indices are both 1-based: keys 30, 10, 20 give indx 2, 3, 1.
  auto ix = [&indx](int p) -> int& { return indx[static_cast<std::size_t>(p - 1)]; };
  auto key = [&arr, &ix](int p) { return arr[static_cast<std::size_t>(ix(p) - 1)]; };
  for (int j = 1; j <= n; ++j) ix(j) = j;
  // Each pending range takes two entries, so 25 fit. The larger part is always the one stacked,
  // which at least halves the range in hand and keeps the stack logarithmic; a million keys need
  // at most 17 ranges.
  std::array<int, 51> istack{};  // 1-based
  int jstack = 0, l = 1, ir = n;
  for (;;) {
    platform::busy_point();  // a long sort serves a windowed caller's window
    if (ir - l < 7) {
      for (int j = l + 1; j <= ir; ++j) {
        const int t = ix(j);
        const T a = arr[static_cast<std::size_t>(t - 1)];
        int i;
        for (i = j - 1; i >= l; --i) {
          // Stopping on equality keeps ties in order within this pass, but the partition's
          // exchanges can reorder them, so the sort as a whole is not stable.
          if (key(i) <= a) break;
          ix(i + 1) = ix(i);
        }
        ix(i + 1) = t;
      }
      if (jstack == 0) return;
      ir = istack[jstack];
      l = istack[jstack - 1];
      jstack -= 2;
    } else {
      // After these exchanges key(l+1) <= key(l) <= key(ir). The median sits at l as pivot, and
      // the two outer keys act as sentinels that stop the scans below without bounds tests.
      const int k = (l + ir) / 2;
      std::swap(ix(k), ix(l + 1));
      if (key(ir) < key(l + 1)) std::swap(ix(l + 1), ix(ir));
      if (key(l) > key(ir)) std::swap(ix(l), ix(ir));
      if (key(l) < key(l + 1)) std::swap(ix(l), ix(l + 1));
      int i = l + 1, j = ir;
      const int t = ix(l);
      const T a = arr[static_cast<std::size_t>(t - 1)];
      for (;;) {
        // Both scans also stop on keys equal to the pivot, which keeps the split balanced when
        // many keys repeat.
        do ++i;
        while (key(i) < a);
        do --j;
        while (key(j) > a);
        if (j < i) break;
        std::swap(ix(i), ix(j));
      }
      // The pivot moves to its final position j and belongs to neither remaining part, l..j-1 or
      // i..ir.
      ix(l) = ix(j);
      ix(j) = t;
      jstack += 2;
      // On this error indx is still a permutation of 1..n, but only partly ordered.
      if (jstack > 50) {
        detail::set_error(" NSTACK too small in SORT");
        return;
      }
      if (ir - i + 1 >= j - l) {
        istack[jstack] = ir;
        istack[jstack - 1] = i;
        ir = j - 1;
      } else {
        istack[jstack] = j - 1;
        istack[jstack - 1] = l;
        l = i;
      }
    }
  }
}

// Byte order with the shorter text counted as padded with blanks.
int compare_padded(const std::string& a, const std::string& b) {
  // "ab" and "ab  " compare equal, while "ab" followed by a tab sorts before "ab", because a tab
  // is below a blank. The unsigned bytes put values above 127 after ASCII.
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned char ca = k < a.size() ? static_cast<unsigned char>(a[k]) : ' ';
    const unsigned char cb = k < b.size() ? static_cast<unsigned char>(b[k]) : ' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

// Hoare partition about the first element; returns the 0-based start of the upper part.
std::size_t partition(std::span<std::string> arr) {
  // The pivot is copied because the exchanges can move the first element.
  const std::string x = arr[0];
  std::ptrdiff_t i = -1, j = static_cast<std::ptrdiff_t>(arr.size());
  for (;;) {
    do --j;
    while (compare_padded(arr[static_cast<std::size_t>(j)], x) > 0);
    do ++i;
    while (compare_padded(arr[static_cast<std::size_t>(i)], x) < 0);
    if (i < j) {
      std::swap(arr[static_cast<std::size_t>(i)], arr[static_cast<std::size_t>(j)]);
      continue;
    }
    // For two or more strings the result lies between 1 and size - 1, so neither part is empty.
    // From b, a, c the first exchange gives a, b, c, the scans then cross, and 1 is returned.
    return static_cast<std::size_t>(i == j ? i + 1 : i);
  }
}
}  // namespace

void Sort_I(std::span<const int> arr, int n, std::vector<int>& indx) {
  detail::guarded("Sort_I", [&] { index_sort(arr, n, indx); });
}
void Sort_R(std::span<const float> arr, int n, std::vector<int>& indx) {
  detail::guarded("Sort_R", [&] { index_sort(arr, n, indx); });
}

void Partition(std::span<std::string> arr, int& marker) {
  if (arr.empty()) {
    marker = 1;
    return;
  }
  marker = 1;
  // The marker is the 1-based start of the upper part, so a 0-based result of 1 becomes 2.
  detail::guarded("Partition", [&] { marker = static_cast<int>(partition(arr)) + 1; });
}

namespace {
void sort_strings(std::span<std::string> arr) {
  // Sort the shorter part by recursion and loop on the longer one, so the
  // depth stays logarithmic even on ordered input.
  while (arr.size() >= 2) {
    // Both parts being non-empty is what makes this loop end: each turn works on a strictly
    // shorter span.
    const std::size_t mark = partition(arr);
    std::span<std::string> lower = arr.first(mark), upper = arr.subspan(mark);
    if (lower.size() < upper.size()) {
      sort_strings(lower);
      arr = upper;
    } else {
      sort_strings(upper);
      arr = lower;
    }
  }
}

}  // namespace

void Sort_Strings(std::span<std::string> arr) {
  detail::guarded("Sort_Strings", [&] { sort_strings(arr); });
}

// ---------------------------------------------------------------------------
// Exchanges
// ---------------------------------------------------------------------------
namespace {
template <class T>
void swap_spans(std::span<T> a, std::span<T> b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) std::swap(a[i], b[i]);
}
template <class T>
void swap_matrices(Matrix<T>& a, Matrix<T>& b) {
  // Equal shapes exchange the whole objects. Otherwise only the common top-left block is
  // exchanged: 2 by 3 against 3 by 2 swaps a 2 by 2 block and leaves the rest alone.
  if (a.rows() == b.rows() && a.cols() == b.cols()) {
    std::swap(a, b);
    return;
  }
  const int r = std::min(a.rows(), b.rows()), c = std::min(a.cols(), b.cols());
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) std::swap(a(i, j), b(i, j));
}
}  // namespace

void Swap_C(std::complex<float>& a, std::complex<float>& b) { std::swap(a, b); }
void Swap_Cv(std::span<std::complex<float>> a, std::span<std::complex<float>> b) { swap_spans(a, b); }
void Swap_Cm(Matrix<std::complex<float>>& a, Matrix<std::complex<float>>& b) { swap_matrices(a, b); }
void Swap_I(int& a, int& b) { std::swap(a, b); }
void Swap_Iv(std::span<int> a, std::span<int> b) { swap_spans(a, b); }
void Swap_Im(Matrix<int>& a, Matrix<int>& b) { swap_matrices(a, b); }
void Swap_R(float& a, float& b) { std::swap(a, b); }
void Swap_Rv(std::span<float> a, std::span<float> b) { swap_spans(a, b); }
void Swap_Rm(Matrix<float>& a, Matrix<float>& b) { swap_matrices(a, b); }

void Masked_Swap_R(float& a, float& b, bool mask) {
  if (mask) std::swap(a, b);
}
void Masked_Swap_Rv(std::span<float> a, std::span<float> b, const std::vector<bool>& mask) {
  // A mask shorter than the vectors also limits the exchange, so elements without a mask entry
  // stay put.
  const std::size_t n = std::min({a.size(), b.size(), mask.size()});
  for (std::size_t i = 0; i < n; ++i)
    if (mask[i]) std::swap(a[i], b[i]);
}
void Masked_Swap_Rm(Matrix<float>& a, Matrix<float>& b, const Matrix<bool>& mask) {
  const int r = std::min({a.rows(), b.rows(), mask.rows()}), c = std::min({a.cols(), b.cols(), mask.cols()});
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j)
      if (mask(i, j)) std::swap(a(i, j), b(i, j));
}

}  // namespace TELK_Math_General
