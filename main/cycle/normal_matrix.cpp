#include "main/cycle/normal_matrix.h"

#include <algorithm>
#include <thread>

namespace Normal_Matrix {

namespace {
constexpr int tile = 32;          // square tiles of the matrix, one task each
constexpr int mr = 4, nr = 8;     // register block of the kernel
int padded(int n) { return (n + nr - 1) / nr * nr; }
}  // namespace

Normal_Accumulator::Normal_Accumulator(int n, int panel_rows, int threads)
    : n_(n < 0 ? 0 : n), panel_(panel_rows < 1 ? 1 : panel_rows), threads_(threads < 1 ? 1 : threads) {
  stride_ = padded(n_);
  rows_.assign(static_cast<std::size_t>(panel_) * stride_, 0.0f);
  wrows_.assign(rows_.size(), 0.0f);
  wres_.assign(panel_, 0.0f);
}

// Panels are stored in column blocks of nr: block b holds columns b*nr.. of
// every buffered point, point after point, so the kernel reads them in order.
std::size_t Normal_Accumulator::at(int p, int j) const {
  return static_cast<std::size_t>(j / nr) * panel_ * nr + static_cast<std::size_t>(p) * nr + j % nr;
}

void Normal_Accumulator::Add_Point(const float* d, float w, float r) {
  if (n_ == 0) return;
  for (int j = 0; j < n_; ++j) {
    rows_[at(used_, j)] = d[j];
    wrows_[at(used_, j)] = w * d[j];
  }
  wres_[used_] = w * r;
  if (++used_ == panel_) Flush();
}

// Tile (ti, tj) of the upper triangle: rows ti*tile.., columns tj*tile...
// Each mr x nr block sums its panel in registers, points in arrival order;
// the padding columns hold zeros.
void Normal_Accumulator::apply_tile(int ti, int tj, int rows) {
  const int i0 = ti * tile, i1 = std::min(n_, i0 + tile);
  const int j0 = tj * tile, j1 = std::min(n_, j0 + tile);
  for (int ib = i0; ib < i1; ib += mr) {
    for (int jb = j0; jb < j1; jb += nr) {
      if (jb + nr <= ib) continue;  // wholly below the diagonal
      float acc[mr][nr] = {};
      const float* wp = wrows_.data() + at(0, ib);
      const float* rp = rows_.data() + at(0, jb);
      for (int p = 0; p < rows; ++p, wp += nr, rp += nr) {
        float r[nr];
        for (int j = 0; j < nr; ++j) r[j] = rp[j];
        for (int i = 0; i < mr; ++i) {
          const float a = wp[i];
          for (int j = 0; j < nr; ++j) acc[i][j] += a * r[j];
        }
      }
      for (int i = 0; i < mr && ib + i < i1; ++i) {
        float* out = rjac_ + static_cast<std::size_t>(ib + i) * ld_;
        for (int j = std::max(ib + i, jb); j < std::min(j1, jb + nr); ++j) out[j] += acc[i][j - jb];
      }
    }
  }
}

void Normal_Accumulator::Flush() {
  const int rows = used_;
  used_ = 0;
  if (rows == 0 || n_ == 0 || rjac_ == nullptr) return;
  for (int j = 0; j < n_; ++j) {
    double s = 0.0;
    for (int p = 0; p < rows; ++p) s += static_cast<double>(wres_[p]) * rows_[at(p, j)];
    vx_[j] += static_cast<float>(s);
  }
  const int nt = (n_ + tile - 1) / tile;
  std::vector<std::pair<int, int>> tiles;
  for (int ti = 0; ti < nt; ++ti)
    for (int tj = ti; tj < nt; ++tj) tiles.emplace_back(ti, tj);
  const int workers = std::min<int>(threads_, static_cast<int>(tiles.size()));
  auto run = [&](int t) {
    for (std::size_t k = t; k < tiles.size(); k += workers) apply_tile(tiles[k].first, tiles[k].second, rows);
  };
  if (workers <= 1) {
    run(0);
    return;
  }
  std::vector<std::thread> pool;
  for (int t = 1; t < workers; ++t) pool.emplace_back(run, t);
  run(0);
  for (auto& th : pool) th.join();
}

}  // namespace Normal_Matrix
