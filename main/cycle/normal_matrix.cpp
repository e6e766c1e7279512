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

// One tile's view of the panel.  Panels are stored in column blocks of blk:
// block b holds columns b*blk.. of every buffered point, point after point,
// so the kernels read them in order.  Columns up to the padded width exist
// and the padding holds zeros.
struct Tile_Job {
  const float* w;  // rows times weights
  const float* d;  // rows
  std::size_t block;  // floats per column block: panel * blk
  int rows;
  int n, i0, i1, j0, j1;
  float* rjac;
  int ld;
  const float* col(const float* base, int j) const {
    return base + static_cast<std::size_t>(j / blk) * block + j % blk;
  }
  // Adds an mr x nr block of sums at (ib, jb), upper triangle and tile only.
  template <int mr, int nr>
  void add(int ib, int jb, const float (&acc)[mr][nr]) const {
    for (int i = 0; i < mr && ib + i < i1; ++i) {
      float* out = rjac + static_cast<std::size_t>(ib + i) * ld;
      for (int j = std::max(ib + i, jb); j < std::min(j1, jb + nr); ++j) out[j] += acc[i][j - jb];
    }
  }
};

// Baseline kernel: 4 x 8 blocks summed in registers, points in arrival order.
void tile_baseline(const Tile_Job& t) {
  constexpr int mr = 4, nr = 8;
  for (int ib = t.i0; ib < t.i1; ib += mr) {
    for (int jb = t.j0; jb < t.j1; jb += nr) {
      if (jb + nr <= ib) continue;  // wholly below the diagonal
      float acc[mr][nr] = {};
      const float* wp = t.col(t.w, ib);
      const float* rp = t.col(t.d, jb);
      for (int p = 0; p < t.rows; ++p, wp += blk, rp += blk) {
        float r[nr];
        for (int j = 0; j < nr; ++j) r[j] = rp[j];
        for (int i = 0; i < mr; ++i) {
          const float a = wp[i];
          for (int j = 0; j < nr; ++j) acc[i][j] += a * r[j];
        }
      }
      t.add(ib, jb, acc);
    }
  }
}

#ifdef TELK_NM_X86
// Wide kernel: 6 x 16 blocks in twelve AVX registers with fused multiply-adds,
// points in arrival order.
__attribute__((target("avx2,fma"))) void tile_wide(const Tile_Job& t) {
  constexpr int mr = 6, nr = 16;
  for (int ib = t.i0; ib < t.i1; ib += mr) {
    const float* a[mr];
    for (int i = 0; i < mr; ++i) a[i] = t.col(t.w, ib + i);
    for (int jb = t.j0; jb < t.j1; jb += nr) {
      if (jb + nr <= ib) continue;  // wholly below the diagonal
      const float* b0 = t.col(t.d, jb);
      const float* b1 = t.col(t.d, jb + blk);
      __m256 c00 = _mm256_setzero_ps(), c01 = c00, c10 = c00, c11 = c00, c20 = c00, c21 = c00;
      __m256 c30 = c00, c31 = c00, c40 = c00, c41 = c00, c50 = c00, c51 = c00;
      for (std::size_t q = 0, end = static_cast<std::size_t>(t.rows) * blk; q < end; q += blk) {
        const __m256 x0 = _mm256_loadu_ps(b0 + q), x1 = _mm256_loadu_ps(b1 + q);
        __m256 s = _mm256_broadcast_ss(a[0] + q);
        c00 = _mm256_fmadd_ps(s, x0, c00);
        c01 = _mm256_fmadd_ps(s, x1, c01);
        s = _mm256_broadcast_ss(a[1] + q);
        c10 = _mm256_fmadd_ps(s, x0, c10);
        c11 = _mm256_fmadd_ps(s, x1, c11);
        s = _mm256_broadcast_ss(a[2] + q);
        c20 = _mm256_fmadd_ps(s, x0, c20);
        c21 = _mm256_fmadd_ps(s, x1, c21);
        s = _mm256_broadcast_ss(a[3] + q);
        c30 = _mm256_fmadd_ps(s, x0, c30);
        c31 = _mm256_fmadd_ps(s, x1, c31);
        s = _mm256_broadcast_ss(a[4] + q);
        c40 = _mm256_fmadd_ps(s, x0, c40);
        c41 = _mm256_fmadd_ps(s, x1, c41);
        s = _mm256_broadcast_ss(a[5] + q);
        c50 = _mm256_fmadd_ps(s, x0, c50);
        c51 = _mm256_fmadd_ps(s, x1, c51);
      }
      float acc[mr][nr];
      const __m256 c[mr][2] = {{c00, c01}, {c10, c11}, {c20, c21}, {c30, c31}, {c40, c41}, {c50, c51}};
      for (int i = 0; i < mr; ++i) {
        _mm256_storeu_ps(acc[i], c[i][0]);
        _mm256_storeu_ps(acc[i] + blk, c[i][1]);
      }
      t.add(ib, jb, acc);
    }
  }
}
#endif

// Column group [c0, c1) of a panel: moves the staged rows (n values each)
// into column blocks, with and without their weights, and sums the group's
// part of the right-hand side in double over the points in order.
struct Pack_Job {
  const float* stage;
  const float* w;
  const float* wr;
  float* rows;
  float* wrows;
  std::size_t block;
  int n, points, c0, c1;
  float* vx;
};

void pack_baseline(const Pack_Job& t) {
  double sum[tile] = {};
  for (int p = 0; p < t.points; ++p) {
    const float* __restrict s = t.stage + static_cast<std::size_t>(p) * t.n;
    const float w = t.w[p];
    const double wr = t.wr[p];
    for (int b = t.c0; b < t.c1; b += blk) {
      const std::size_t at = static_cast<std::size_t>(b / blk) * t.block + static_cast<std::size_t>(p) * blk;
      float* __restrict rp = t.rows + at;
      float* __restrict wp = t.wrows + at;
      double* __restrict sp = sum + (b - t.c0);
      if (b + blk <= t.c1) {
        for (int k = 0; k < blk; ++k) {
          rp[k] = s[b + k];
          wp[k] = w * s[b + k];
          sp[k] += wr * s[b + k];
        }
      } else {
        for (int k = 0; k < t.c1 - b; ++k) {
          rp[k] = s[b + k];
          wp[k] = w * s[b + k];
          sp[k] += wr * s[b + k];
        }
      }
    }
  }
  for (int j = t.c0; j < t.c1; ++j) t.vx[j] += static_cast<float>(sum[j - t.c0]);
}

#ifdef TELK_NM_X86
__attribute__((target("avx2,fma"))) void pack_wide(const Pack_Job& t) {
  constexpr int groups = tile / blk;
  __m256d lo[groups], hi[groups];
  for (int q = 0; q < groups; ++q) lo[q] = hi[q] = _mm256_setzero_pd();
  double tail[blk] = {};
  const int full_end = t.c0 + (t.c1 - t.c0) / blk * blk;
  for (int p = 0; p < t.points; ++p) {
    const float* s = t.stage + static_cast<std::size_t>(p) * t.n;
    const __m256 w = _mm256_set1_ps(t.w[p]);
    const __m256d wr = _mm256_set1_pd(t.wr[p]);
    for (int b = t.c0, q = 0; b < full_end; b += blk, ++q) {
      const std::size_t at = static_cast<std::size_t>(b / blk) * t.block + static_cast<std::size_t>(p) * blk;
      const __m256 x = _mm256_loadu_ps(s + b);
      _mm256_storeu_ps(t.rows + at, x);
      _mm256_storeu_ps(t.wrows + at, _mm256_mul_ps(w, x));
      lo[q] = _mm256_fmadd_pd(wr, _mm256_cvtps_pd(_mm256_castps256_ps128(x)), lo[q]);
      hi[q] = _mm256_fmadd_pd(wr, _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)), hi[q]);
    }
    if (full_end < t.c1) {
      const std::size_t at = static_cast<std::size_t>(full_end / blk) * t.block + static_cast<std::size_t>(p) * blk;
      for (int k = 0; k < t.c1 - full_end; ++k) {
        const float x = s[full_end + k];
        t.rows[at + k] = x;
        t.wrows[at + k] = t.w[p] * x;
        tail[k] += t.wr[p] * static_cast<double>(x);
      }
    }
  }
  double sum[tile];
  for (int q = 0; q < groups; ++q) {
    _mm256_storeu_pd(sum + q * blk, lo[q]);
    _mm256_storeu_pd(sum + q * blk + 4, hi[q]);
  }
  for (int k = 0; k < t.c1 - full_end; ++k) sum[full_end - t.c0 + k] = tail[k];
  for (int j = t.c0; j < t.c1; ++j) t.vx[j] += static_cast<float>(sum[j - t.c0]);
}
#endif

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
  stage_.assign(static_cast<std::size_t>(panel_) * n_, 0.0f);
  w_.assign(panel_, 0.0f);
  wr_.assign(panel_, 0.0f);
  rows_.assign(static_cast<std::size_t>(panel_) * stride_, 0.0f);
  wrows_.assign(rows_.size(), 0.0f);
}

Normal_Accumulator::~Normal_Accumulator() = default;

void Normal_Accumulator::Add_Point(const float* d, float w, float r) {
  if (n_ == 0) return;
  std::copy(d, d + n_, stage_.data() + static_cast<std::size_t>(used_) * n_);
  w_[used_] = w;
  wr_[used_] = w * r;
  if (++used_ == panel_) Flush();
}

void Normal_Accumulator::pack_group(int g, int rows) {
  const Pack_Job t{stage_.data(), w_.data(), wr_.data(), rows_.data(), wrows_.data(),
                   static_cast<std::size_t>(panel_) * blk, n_, rows, g * tile, std::min(n_, g * tile + tile), vx_};
#ifdef TELK_NM_X86
  if (wide_) {
    pack_wide(t);
    return;
  }
#endif
  pack_baseline(t);
}

void Normal_Accumulator::apply_tile(int ti, int tj, int rows) {
  Tile_Job t{wrows_.data(), rows_.data(), static_cast<std::size_t>(panel_) * blk, rows, n_,
             ti * tile, std::min(n_, ti * tile + tile), tj * tile, std::min(n_, tj * tile + tile), rjac_, ld_};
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
  if (rows == 0 || n_ == 0 || rjac_ == nullptr) return;
  // Off-diagonal tiles first: they are the larger tasks.
  const int nt = (n_ + tile - 1) / tile;
  std::vector<std::pair<int, int>> tiles;
  for (int ti = 0; ti < nt; ++ti)
    for (int tj = ti + 1; tj < nt; ++tj) tiles.emplace_back(ti, tj);
  for (int ti = 0; ti < nt; ++ti) tiles.emplace_back(ti, ti);
  const int workers = std::min<int>(threads_, static_cast<int>(tiles.size()));
  std::atomic<int> next_group{0};
  parallel([&] {
    for (int g; (g = next_group.fetch_add(1)) < nt;) pack_group(g, rows);
  }, workers);
  std::atomic<std::size_t> next{0};
  parallel([&] {
    for (std::size_t k; (k = next.fetch_add(1)) < tiles.size();) apply_tile(tiles[k].first, tiles[k].second, rows);
  }, workers);
}

}  // namespace Normal_Matrix
