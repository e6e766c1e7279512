#include "main/cycle/normal_matrix.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TELK_NM_X86 1
#endif

namespace Normal_Matrix {

namespace {
constexpr int tile = 48;  // square tiles of the matrix, one task each
constexpr int blk = 8;    // width of the column blocks of a panel
int padded(int n) { return (n + tile - 1) / tile * tile; }
// Values per column block: panel * blk and a cache line more, so that the
// blocks a kernel reads together do not share cache sets.
std::size_t block_values(int panel) { return static_cast<std::size_t>(panel) * blk + 8; }

// One tile's view of the panel.  Panels are stored in column blocks of blk:
// block b holds columns b*blk.. of every buffered point, point after point,
// so the kernels read them in order.  Columns up to the padded width exist
// and the padding holds zeros.  The sums go to the bound matrix, double or
// single precision.
struct Tile_Job {
  const double* w;  // rows times weights
  const double* d;  // rows
  std::size_t block;  // values per column block (block_values)
  int rows;
  int n, i0, i1, j0, j1;
  float* rjac_f;
  double* rjac_d;
  int ld;
  const double* col(const double* base, int j) const {
    return base + static_cast<std::size_t>(j / blk) * block + j % blk;
  }
  // Adds an mr x nr block of sums at (ib, jb), upper triangle and tile only.
  template <int mr, int nr>
  void add(int ib, int jb, const double (&acc)[mr][nr]) const {
    for (int i = 0; i < mr && ib + i < i1; ++i) {
      const std::size_t row = static_cast<std::size_t>(ib + i) * ld;
      for (int j = std::max(ib + i, jb); j < std::min(j1, jb + nr); ++j) {
        if (rjac_d) rjac_d[row + j] += acc[i][j - jb];
        else rjac_f[row + j] += static_cast<float>(acc[i][j - jb]);
      }
    }
  }
};

// Baseline kernel: 4 x 8 blocks summed in registers, points in arrival order.
void tile_baseline(const Tile_Job& t) {
  constexpr int mr = 4, nr = 8;
  for (int ib = t.i0; ib < t.i1; ib += mr) {
    for (int jb = t.j0; jb < t.j1; jb += nr) {
      if (jb + nr <= ib) continue;  // wholly below the diagonal
      double acc[mr][nr] = {};
      const double* wp = t.col(t.w, ib);
      const double* rp = t.col(t.d, jb);
      for (int p = 0; p < t.rows; ++p, wp += blk, rp += blk) {
        double r[nr];
        for (int j = 0; j < nr; ++j) r[j] = rp[j];
        for (int i = 0; i < mr; ++i) {
          const double a = wp[i];
          for (int j = 0; j < nr; ++j) acc[i][j] += a * r[j];
        }
      }
      t.add(ib, jb, acc);
    }
  }
}

#ifdef TELK_NM_X86
// Wide kernel: 6 x 8 blocks in twelve AVX registers with fused multiply-adds,
// points in arrival order.
__attribute__((target("avx2,fma"))) void tile_wide(const Tile_Job& t) {
  constexpr int mr = 6, nr = 8;
  for (int ib = t.i0; ib < t.i1; ib += mr) {
    const double* a[mr];
    for (int i = 0; i < mr; ++i) a[i] = t.col(t.w, ib + i);
    for (int jb = t.j0; jb < t.j1; jb += nr) {
      if (jb + nr <= ib) continue;  // wholly below the diagonal
      const double* b = t.col(t.d, jb);
      __m256d c00 = _mm256_setzero_pd(), c01 = c00, c10 = c00, c11 = c00, c20 = c00, c21 = c00;
      __m256d c30 = c00, c31 = c00, c40 = c00, c41 = c00, c50 = c00, c51 = c00;
      for (std::size_t q = 0, end = static_cast<std::size_t>(t.rows) * blk; q < end; q += blk) {
        const __m256d x0 = _mm256_loadu_pd(b + q), x1 = _mm256_loadu_pd(b + q + 4);
        __m256d s = _mm256_broadcast_sd(a[0] + q);
        c00 = _mm256_fmadd_pd(s, x0, c00);
        c01 = _mm256_fmadd_pd(s, x1, c01);
        s = _mm256_broadcast_sd(a[1] + q);
        c10 = _mm256_fmadd_pd(s, x0, c10);
        c11 = _mm256_fmadd_pd(s, x1, c11);
        s = _mm256_broadcast_sd(a[2] + q);
        c20 = _mm256_fmadd_pd(s, x0, c20);
        c21 = _mm256_fmadd_pd(s, x1, c21);
        s = _mm256_broadcast_sd(a[3] + q);
        c30 = _mm256_fmadd_pd(s, x0, c30);
        c31 = _mm256_fmadd_pd(s, x1, c31);
        s = _mm256_broadcast_sd(a[4] + q);
        c40 = _mm256_fmadd_pd(s, x0, c40);
        c41 = _mm256_fmadd_pd(s, x1, c41);
        s = _mm256_broadcast_sd(a[5] + q);
        c50 = _mm256_fmadd_pd(s, x0, c50);
        c51 = _mm256_fmadd_pd(s, x1, c51);
      }
      double acc[mr][nr];
      const __m256d c[mr][2] = {{c00, c01}, {c10, c11}, {c20, c21}, {c30, c31}, {c40, c41}, {c50, c51}};
      for (int i = 0; i < mr; ++i) {
        _mm256_storeu_pd(acc[i], c[i][0]);
        _mm256_storeu_pd(acc[i] + 4, c[i][1]);
      }
      t.add(ib, jb, acc);
    }
  }
}
#endif

// One point into the panel: its row into the column blocks, with and
// without its weight (w d exact in double).
void pack(const float* d, int n, float w, double* rows, double* wrows, std::size_t block) {
  for (int b = 0; b < n; b += blk) {
    const std::size_t at = static_cast<std::size_t>(b / blk) * block;
    const int end = std::min(blk, n - b);
    for (int k = 0; k < end; ++k) {
      rows[at + k] = d[b + k];
      wrows[at + k] = static_cast<double>(w) * d[b + k];
    }
  }
}

// The right-hand side of a panel: for every column the sum in double of
// w r d over the points in order, added to vx.
template <class T>
void rhs(const double* rows, std::size_t block, const double* wr, int points, int n, T* vx) {
  for (int b = 0; b < n; b += blk) {
    const double* c = rows + static_cast<std::size_t>(b / blk) * block;
    double sum[blk] = {};
    for (int p = 0; p < points; ++p, c += blk) {
      const double w = wr[p];
      for (int k = 0; k < blk; ++k) sum[k] += w * c[k];
    }
    for (int k = 0; k < std::min(blk, n - b); ++k) vx[b + k] += static_cast<T>(sum[k]);
  }
}

bool cpu_has_wide() {
#ifdef TELK_NM_X86
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

}  // namespace

// Worker threads kept between panels.  `Run` hands every worker the same job
// and runs it on the calling thread too; it returns when all are done.
struct Normal_Accumulator::Pool {
  explicit Pool(int extra) {
    try {
      for (int t = 0; t < extra; ++t) workers.emplace_back([this] { loop(); });
    } catch (...) {
      finish();
      throw;
    }
  }
  ~Pool() { finish(); }
  void finish() {
    {
      std::lock_guard<std::mutex> lk(m);
      stop = true;
    }
    go.notify_all();
    for (auto& w : workers) w.join();
    workers.clear();
  }
  void Run(const std::function<void()>& f) {
    {
      std::lock_guard<std::mutex> lk(m);
      job = &f;
      busy = static_cast<int>(workers.size());
      ++generation;
    }
    go.notify_all();
    f();
    std::unique_lock<std::mutex> lk(m);
    done.wait(lk, [this] { return busy == 0; });
  }
  int Size() const { return static_cast<int>(workers.size()); }

 private:
  void loop() {
    long seen = 0;
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
      go.wait(lk, [&] { return stop || generation != seen; });
      if (stop) return;
      seen = generation;
      const std::function<void()>* f = job;
      lk.unlock();
      (*f)();
      lk.lock();
      if (--busy == 0) done.notify_one();
    }
  }
  std::vector<std::thread> workers;
  std::mutex m;
  std::condition_variable go, done;
  const std::function<void()>* job = nullptr;
  long generation = 0;
  int busy = 0;
  bool stop = false;
};

bool Normal_Accumulator::Wide_Kernel_Available() {
  static const bool wide = cpu_has_wide();
  return wide;
}

Normal_Accumulator::Normal_Accumulator(int n, int panel_rows, int threads)
    : n_(n < 0 ? 0 : n), panel_(panel_rows < 1 ? 1 : panel_rows), threads_(threads < 1 ? 1 : threads) {
  stride_ = padded(n_);
  wide_ = Wide_Kernel_Available();
  wr_.assign(static_cast<std::size_t>(panel_), 0.0);
  rows_.assign(block_values(panel_) * static_cast<std::size_t>(stride_ / blk), 0.0);
  wrows_.assign(rows_.size(), 0.0);
}

Normal_Accumulator::~Normal_Accumulator() = default;

void Normal_Accumulator::Add_Point(const float* d, float w, float r) {
  if (n_ == 0) return;
  const std::size_t slot = static_cast<std::size_t>(used_) * blk;
  pack(d, n_, w, rows_.data() + slot, wrows_.data() + slot, block_values(panel_));
  wr_[static_cast<std::size_t>(used_)] = static_cast<double>(w) * r;
  if (++used_ == panel_) Flush();
}

void Normal_Accumulator::apply_tile(int ti, int tj, int rows) {
  Tile_Job t{wrows_.data(), rows_.data(), block_values(panel_), rows, n_,
             ti * tile, std::min(n_, ti * tile + tile), tj * tile, std::min(n_, tj * tile + tile), rjac_, rjac_d_, ld_};
#ifdef TELK_NM_X86
  if (wide_) {
    tile_wide(t);
    return;
  }
#endif
  tile_baseline(t);
}

void Normal_Accumulator::parallel(const std::function<void()>& f, int workers) {
  if (workers > 1 && (!pool_ || pool_->Size() != workers - 1)) {
    pool_.reset();
    try {
      pool_ = std::make_unique<Pool>(workers - 1);
    } catch (const std::exception&) {
      pool_.reset();  // no threads to be had: the calling thread does it all
    }
  }
  if (workers > 1 && pool_)
    pool_->Run(f);
  else
    f();
}

void Normal_Accumulator::Flush() {
  const int rows = used_;
  used_ = 0;
  if (rows == 0 || n_ == 0) return;
  if (rjac_ == nullptr && rjac_d_ == nullptr) return;
  if (vx_ != nullptr) rhs(rows_.data(), block_values(panel_), wr_.data(), rows, n_, vx_);
  if (vx_d_ != nullptr) rhs(rows_.data(), block_values(panel_), wr_.data(), rows, n_, vx_d_);
  // Off-diagonal tiles first: they are the larger tasks.
  const int nt = (n_ + tile - 1) / tile;
  std::vector<std::pair<int, int>> tiles;
  for (int ti = 0; ti < nt; ++ti)
    for (int tj = ti + 1; tj < nt; ++tj) tiles.emplace_back(ti, tj);
  for (int ti = 0; ti < nt; ++ti) tiles.emplace_back(ti, ti);
  const int workers = std::min<int>(threads_, static_cast<int>(tiles.size()));
  std::atomic<std::size_t> next{0};
  parallel([&] {
    for (std::size_t k; (k = next.fetch_add(1)) < tiles.size();) apply_tile(tiles[k].first, tiles[k].second, rows);
  }, workers);
}

}  // namespace Normal_Matrix
