// Matrix<T>: the dense matrix of the maths library, row-major and contiguous.
// Element (i, j) of a matrix written from 1 in the formulas is m(i-1, j-1).
// Matrix<bool> (a logical mask) keeps one byte per element.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace TELK_Math_General {

template <class T>
class Matrix {
 public:
  using value_type = T;
  using storage_type = std::conditional_t<std::is_same_v<T, bool>, unsigned char, T>;

  Matrix() = default;
  Matrix(int rows, int cols, const T& value = T{})
      : rows_(rows > 0 ? rows : 0), cols_(cols > 0 ? cols : 0),
        data_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_), storage_type(value)) {}
  // Matrix<float> m{{1, 2}, {3, 4}}: rows in order; short rows are padded.
  Matrix(std::initializer_list<std::initializer_list<T>> rows) {
    rows_ = static_cast<int>(rows.size());
    for (const auto& r : rows) cols_ = std::max(cols_, static_cast<int>(r.size()));
    data_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_), storage_type{});
    int i = 0;
    for (const auto& r : rows) {
      std::copy(r.begin(), r.end(), data_.begin() + static_cast<std::ptrdiff_t>(i) * cols_);
      ++i;
    }
  }

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  std::size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }

  storage_type& operator()(int i, int j) { return data_[index(i, j)]; }
  const storage_type& operator()(int i, int j) const { return data_[index(i, j)]; }

  storage_type* data() { return data_.data(); }
  const storage_type* data() const { return data_.data(); }
  storage_type* row(int i) { return data_.data() + static_cast<std::ptrdiff_t>(i) * cols_; }
  const storage_type* row(int i) const { return data_.data() + static_cast<std::ptrdiff_t>(i) * cols_; }

  // New shape; every element is set to value.
  void assign(int rows, int cols, const T& value = T{}) { *this = Matrix(rows, cols, value); }
  void fill(const T& value) { std::fill(data_.begin(), data_.end(), storage_type(value)); }

  bool operator==(const Matrix& o) const = default;

 private:
  std::size_t index(int i, int j) const {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(j);
  }
  int rows_ = 0;
  int cols_ = 0;
  std::vector<storage_type> data_;
};

}  // namespace TELK_Math_General
