#include "main/cycle/normal_matrix.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TELK_NM_X86 1
#endif

#ifdef TELK_NM_BLAS
#include <dlfcn.h>

#include <cstdlib>
#endif

namespace Normal_Matrix {

#ifdef TELK_NM_BLAS
namespace {
// The installed OpenBLAS (Fortran calling convention), loaded when the library
// kernel is first asked for: it starts its pool of threads as it is loaded,
// and they spin at the start and after each call.  Each call runs on the
// calling thread.
using Sgemm = void(const char* transa, const char* transb, const int* m, const int* n, const int* k,
                   const float* alpha, const float* a, const int* lda, const float* b, const int* ldb,
                   const float* beta, float* c, const int* ldc);
using Ssyrk = void(const char* uplo, const char* trans, const int* n, const int* k, const float* alpha,
                   const float* a, const int* lda, const float* beta, float* c, const int* ldc);
using Set_Threads = void(int);
struct Blas {
  Sgemm* sgemm = nullptr;
  Ssyrk* ssyrk = nullptr;
};
Blas blas;

bool load_blas() {
  // One thread in the pool unless the environment asks for another count.
  setenv("OPENBLAS_NUM_THREADS", "1", 0);
  void* lib = dlopen(TELK_NM_BLAS, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return false;
  auto* threads = reinterpret_cast<Set_Threads*>(dlsym(lib, "openblas_set_num_threads"));
  auto* gemm = reinterpret_cast<Sgemm*>(dlsym(lib, "sgemm_"));
  auto* syrk = reinterpret_cast<Ssyrk*>(dlsym(lib, "ssyrk_"));
  if (threads == nullptr || gemm == nullptr || syrk == nullptr) {
    dlclose(lib);
    return false;
  }
  threads(1);  // the accumulator's own threads share the work
  blas = {gemm, syrk};
  return true;
}
}  // namespace
#endif

namespace {
constexpr int tile = 48;  // square tiles of the matrix, one task each
constexpr int blk = 8;    // width of the column blocks of a panel
int padded(int n) { return (n + tile - 1) / tile * tile; }
// Floats per column block: panel * blk and a cache line more, so that the
// blocks a kernel reads together do not share cache sets.
std::size_t block_floats(int panel) { return static_cast<std::size_t>(panel) * blk + 16; }

// One tile's view of the panel.  Panels are stored in column blocks of blk:
// block b holds columns b*blk.. of every buffered point, point after point,
// so the kernels read them in order.  Columns up to the padded width exist
// and the padding holds zeros.
template <class T>
struct Tile_Job {
  const T* w;  // rows times weights
  const T* d;  // rows
  std::size_t block;  // floats per column block (block_floats)
  int rows;
  int n, i0, i1, j0, j1;
  T* rjac;
  int ld;
  const T* col(const T* base, int j) const {
    return base + static_cast<std::size_t>(j / blk) * block + j % blk;
  }
  // Adds an mr x nr block of sums at (ib, jb), upper triangle and tile only.
  template <int mr, int nr>
  void add(int ib, int jb, const T (&acc)[mr][nr]) const {
    for (int i = 0; i < mr && ib + i < i1; ++i) {
      T* out = rjac + static_cast<std::size_t>(ib + i) * ld;
      for (int j = std::max(ib + i, jb); j < std::min(j1, jb + nr); ++j) out[j] += acc[i][j - jb];
    }
  }
};

// Baseline kernel: 4 x 8 blocks summed in registers, points in arrival order.
template <class T>
void tile_baseline(const Tile_Job<T>& t) {
  constexpr int mr = 4, nr = 8;
  for (int ib = t.i0; ib < t.i1; ib += mr) {
    for (int jb = t.j0; jb < t.j1; jb += nr) {
      if (jb + nr <= ib) continue;  // wholly below the diagonal
      T acc[mr][nr] = {};
      const T* wp = t.col(t.w, ib);
      const T* rp = t.col(t.d, jb);
      for (int p = 0; p < t.rows; ++p, wp += blk, rp += blk) {
        T r[nr];
        for (int j = 0; j < nr; ++j) r[j] = rp[j];
        for (int i = 0; i < mr; ++i) {
          const T a = wp[i];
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
__attribute__((target("avx2,fma"))) void tile_wide(const Tile_Job<float>& t) {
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

// The same in double: 6 x 8 blocks in twelve AVX registers.
__attribute__((target("avx2,fma"))) void tile_wide(const Tile_Job<double>& t) {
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
      const __m256d c[mr][2] = {{c00, c01}, {c10, c11}, {c20, c21}, {c30, c31}, {c40, c41}, {c50, c51}};
      double acc[mr][nr];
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
// without its weight.
struct Point_Job {
  const float* d;
  int n;
  float w;
  float* rows;  // the point's slot in the first column block
  float* wrows;
  std::size_t block;
};

void pack_baseline(const Point_Job& t) {
  for (int b = 0; b < t.n; b += blk) {
    const std::size_t at = static_cast<std::size_t>(b / blk) * t.block;
    const int end = std::min(blk, t.n - b);
    for (int k = 0; k < end; ++k) {
      t.rows[at + k] = t.d[b + k];
      t.wrows[at + k] = t.w * t.d[b + k];
    }
  }
}

// The right-hand side of a panel: for every column the sum in double of
// w r d over the points in order, added to vx in its precision.  The
// padding columns of the last block hold zeros.
template <class T>
void rhs_baseline(const T* rows, std::size_t block, const T* wr, int points, int n, T* vx) {
  for (int b = 0; b < n; b += blk) {
    const T* c = rows + static_cast<std::size_t>(b / blk) * block;
    double sum[blk] = {};
    for (int p = 0; p < points; ++p, c += blk) {
      const double w = wr[p];
      for (int k = 0; k < blk; ++k) sum[k] += w * c[k];
    }
    for (int k = 0; k < std::min(blk, n - b); ++k) vx[b + k] += static_cast<T>(sum[k]);
  }
}

// One point into a double-precision panel: w d formed in double is exact.
void pack_double(const float* d, int n, double w, double* rows, double* wrows, std::size_t block) {
  for (int b = 0; b < n; b += blk) {
    const std::size_t at = static_cast<std::size_t>(b / blk) * block;
    for (int k = 0; k < std::min(blk, n - b); ++k) {
      rows[at + k] = d[b + k];
      wrows[at + k] = w * d[b + k];
    }
  }
}

#ifdef TELK_NM_X86
__attribute__((target("avx2,fma"))) void pack_wide(const Point_Job& t) {
  const __m256 w = _mm256_set1_ps(t.w);
  const int full_end = t.n / blk * blk;
  for (int b = 0; b < full_end; b += blk) {
    const std::size_t at = static_cast<std::size_t>(b / blk) * t.block;
    const __m256 x = _mm256_loadu_ps(t.d + b);
    _mm256_storeu_ps(t.rows + at, x);
    _mm256_storeu_ps(t.wrows + at, _mm256_mul_ps(w, x));
  }
  const std::size_t at = static_cast<std::size_t>(full_end / blk) * t.block;
  for (int k = 0; k < t.n - full_end; ++k) {
    t.rows[at + k] = t.d[full_end + k];
    t.wrows[at + k] = t.w * t.d[full_end + k];
  }
}

// As rhs_baseline, with fused multiply-adds on the whole blocks (four at a
// time, for independent chains) and separate ones on the last partial block.
__attribute__((target("avx2,fma"))) void rhs_wide(const float* rows, std::size_t block, const float* wr, int points,
                                                  int n, float* vx) {
  constexpr int group = 4;
  const int full = n / blk;
  for (int b0 = 0; b0 < full; b0 += group) {
    const int nb = std::min(group, full - b0);
    __m256d lo[group], hi[group];
    for (int g = 0; g < group; ++g) lo[g] = hi[g] = _mm256_setzero_pd();
    const float* c = rows + static_cast<std::size_t>(b0) * block;
    for (int p = 0; p < points; ++p) {
      const __m256d w = _mm256_set1_pd(wr[p]);
      const std::size_t q = static_cast<std::size_t>(p) * blk;
      for (int g = 0; g < group; ++g) {
        if (g >= nb) break;
        const __m256 x = _mm256_loadu_ps(c + g * block + q);
        lo[g] = _mm256_fmadd_pd(w, _mm256_cvtps_pd(_mm256_castps256_ps128(x)), lo[g]);
        hi[g] = _mm256_fmadd_pd(w, _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)), hi[g]);
      }
    }
    for (int g = 0; g < nb; ++g) {
      alignas(32) double sum[blk];
      _mm256_store_pd(sum, lo[g]);
      _mm256_store_pd(sum + 4, hi[g]);
      for (int k = 0; k < blk; ++k) vx[(b0 + g) * blk + k] += static_cast<float>(sum[k]);
    }
  }
  if (full * blk < n) {
    const float* c = rows + static_cast<std::size_t>(full) * block;
    double sum[blk] = {};
    for (int p = 0; p < points; ++p, c += blk) {
      const double w = wr[p];
      for (int k = 0; k < blk; ++k) sum[k] += w * static_cast<double>(c[k]);
    }
    for (int k = 0; k < n - full * blk; ++k) vx[full * blk + k] += static_cast<float>(sum[k]);
  }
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

bool library_usable() {
#ifdef TELK_NM_BLAS
  return load_blas();
#else
  return false;
#endif
}

// Tiles of the library's calls: large, so that each call's packing of its
// operands is small beside its products; fixed, so that the bits do not
// depend on the thread count.
constexpr int lib_tile = 256;

// Tile (ti, tj), ti <= tj, of a panel held row after row (point p's row
// times sqrt(w) at p * ld): the sums over the points of w d_i d_j, j >= i,
// added to the matrix by one single-threaded library call: the rank-k
// update on a diagonal tile, the product elsewhere.  Seen column-major, the
// panel is an n x rows matrix and the upper triangle of the matrix the lower
// one.
void tile_library(const float* s, int ld, int rows, int n, int ti, int tj, float* rjac, int ldr) {
#ifdef TELK_NM_BLAS
  const int i0 = ti * lib_tile, j0 = tj * lib_tile;
  const int ni = std::min(n, i0 + lib_tile) - i0, nj = std::min(n, j0 + lib_tile) - j0, k = rows;
  const float one = 1.0f;
  float* c = rjac + static_cast<std::size_t>(i0) * ldr + j0;  // C'(j0, i0)
  if (ti == tj)
    blas.ssyrk("L", "N", &ni, &k, &one, s + i0, &ld, &one, c, &ldr);
  else
    blas.sgemm("N", "T", &nj, &ni, &k, &one, s + j0, &ld, s + i0, &ld, &one, c, &ldr);
#else
  (void)s, (void)ld, (void)rows, (void)n, (void)ti, (void)tj, (void)rjac, (void)ldr;
#endif
}

// The right-hand side of a panel held row after row: for every column the
// sum in double over the points in order, added to vx in single precision.
void rhs_rows(const float* rows, int ld, const float* wr, int points, int n, float* vx) {
  std::vector<double> sum(static_cast<std::size_t>(n), 0.0);
  for (int p = 0; p < points; ++p) {
    const double w = wr[p];
    const float* r = rows + static_cast<std::size_t>(p) * ld;
    for (int j = 0; j < n; ++j) sum[static_cast<std::size_t>(j)] += w * r[j];
  }
  for (int j = 0; j < n; ++j) vx[j] += static_cast<float>(sum[static_cast<std::size_t>(j)]);
}

// One point's row times s into the panel.
void scale_row(const float* d, int n, float s, float* row) {
  for (int j = 0; j < n; ++j) row[j] = s * d[j];
}

#ifdef TELK_NM_X86
// As rhs_rows, with fused multiply-adds on groups of four columns (the
// columns past the last group as rhs_rows).
__attribute__((target("avx2,fma"))) void rhs_rows_wide(const float* rows, int ld, const float* wr, int points, int n,
                                                       float* vx) {
  std::vector<double> sum(static_cast<std::size_t>(n), 0.0);
  const int n4 = n / 4 * 4;
  for (int p = 0; p < points; ++p) {
    const double w = wr[p];
    const __m256d wv = _mm256_set1_pd(w);
    const float* r = rows + static_cast<std::size_t>(p) * ld;
    double* acc = sum.data();
    for (int j = 0; j < n4; j += 4)
      _mm256_storeu_pd(acc + j, _mm256_fmadd_pd(wv, _mm256_cvtps_pd(_mm_loadu_ps(r + j)), _mm256_loadu_pd(acc + j)));
    for (int j = n4; j < n; ++j) acc[j] += w * r[j];
  }
  for (int j = 0; j < n; ++j) vx[j] += static_cast<float>(sum[static_cast<std::size_t>(j)]);
}

__attribute__((target("avx2,fma"))) void scale_row_wide(const float* d, int n, float s, float* row) {
  const __m256 sv = _mm256_set1_ps(s);
  const int n8 = n / 8 * 8;
  for (int j = 0; j < n8; j += 8) _mm256_storeu_ps(row + j, _mm256_mul_ps(sv, _mm256_loadu_ps(d + j)));
  for (int j = n8; j < n; ++j) row[j] = s * d[j];
}
#endif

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

bool Normal_Accumulator::Library_Kernel_Available() {
  static const bool usable = library_usable();
  return usable;
}

void Normal_Accumulator::Use_Wide_Kernel(bool on) {
  Flush();
  wide_ = on && Wide_Kernel_Available();
  library_ = false;
}

void Normal_Accumulator::Use_Library_Kernel(bool on) {
  Flush();
  library_ = on && Library_Kernel_Available();
  if (library_) make_library_panel();
}

// The library's calls pay for packing their operands and for reading and
// writing the matrix once per panel: its panels hold at least 4096 points
// (fewer for a long row, at most 2^23 values).  Without the storage the
// accumulator keeps its own kernels.
void Normal_Accumulator::make_library_panel() {
  if (n_ == 0 || !lib_rows_.empty()) return;
  const int most = std::max(1024, (1 << 23) / std::max(stride_, 1));
  lib_panel_ = std::max(panel_, std::min(4096, most));
  try {
    lib_wr_.assign(static_cast<std::size_t>(lib_panel_), 0.0f);
    lib_rows_.assign(static_cast<std::size_t>(lib_panel_) * static_cast<std::size_t>(stride_), 0.0f);
  } catch (const std::bad_alloc&) {
    lib_wr_ = {}, lib_rows_ = {};
    library_ = false;
  }
}

Normal_Accumulator::Normal_Accumulator(int n, int panel_rows, int threads)
    : n_(n < 0 ? 0 : n), panel_(panel_rows < 1 ? 1 : panel_rows), threads_(threads < 1 ? 1 : threads) {
  stride_ = padded(n_);
  wide_ = Wide_Kernel_Available();
  // The library only when asked for: its sums from the rows times sqrt(w)
  // round otherwise than the kernels here, which moves refinements that the
  // suite's references pin down.
  library_ = false;
  wr_.assign(static_cast<std::size_t>(panel_), 0.0f);
  rows_.assign(block_floats(panel_) * static_cast<std::size_t>(stride_ / blk), 0.0f);
  if (library_) make_library_panel();
  wrows_.assign(rows_.size(), 0.0f);
}

Normal_Accumulator::~Normal_Accumulator() = default;

void Normal_Accumulator::Bind(float* rjac, int ld, float* vx) {
  Flush();
  rjac_ = rjac, ld_ = ld, vx_ = vx;
  rjac_dp_ = nullptr, vx_dp_ = nullptr;
}

void Normal_Accumulator::Bind_Double(double* rjac, int ld, double* vx) {
  Flush();
  if (rows_dp_.empty() && n_ > 0) {
    wr_dp_.assign(wr_.size(), 0.0);
    rows_dp_.assign(rows_.size(), 0.0);
    wrows_dp_.assign(rows_.size(), 0.0);
  }
  rjac_ = nullptr, vx_ = nullptr;
  rjac_dp_ = rjac, ld_ = ld, vx_dp_ = vx;
}

void Normal_Accumulator::Add_Point(const float* d, float w, float r) {
  if (n_ == 0) return;
  const std::size_t slot = static_cast<std::size_t>(used_) * blk;
  if (rjac_dp_ != nullptr) {
    wr_dp_[static_cast<std::size_t>(used_)] = static_cast<double>(w) * r;
    pack_double(d, n_, w, rows_dp_.data() + slot, wrows_dp_.data() + slot, block_floats(panel_));
  } else if (library_ && w >= 0.0f) {
    // Row after row, times sqrt(w), as the library's products read them;
    // the right-hand side takes sqrt(w) r.
    const float sw = std::sqrt(w);
    lib_wr_[static_cast<std::size_t>(used_)] = sw * r;
    float* row = lib_rows_.data() + static_cast<std::size_t>(used_) * stride_;
#ifdef TELK_NM_X86
    if (Wide_Kernel_Available())
      scale_row_wide(d, n_, sw, row);
    else
#endif
      scale_row(d, n_, sw, row);
    if (++used_ == lib_panel_) Flush();
    return;
  } else {
    if (library_) {
      // A negative weight has no square root: this panel and the later
      // ones go to the accumulator's own kernels.
      Flush();
      library_ = false;
      Add_Point(d, w, r);
      return;
    }
    const Point_Job t{d, n_, w, rows_.data() + slot, wrows_.data() + slot, block_floats(panel_)};
    wr_[static_cast<std::size_t>(used_)] = w * r;
#ifdef TELK_NM_X86
    if (wide_)
      pack_wide(t);
    else
#endif
      pack_baseline(t);
  }
  if (++used_ == panel_) Flush();
}

namespace {
template <class T>
void run_tile(const Tile_Job<T>& t, bool wide) {
#ifdef TELK_NM_X86
  if (wide) {
    tile_wide(t);
    return;
  }
#endif
  (void)wide;
  tile_baseline(t);
}
// The tiles of an nt x nt upper triangle, one task each: the off-diagonal
// ones (the larger tasks) first.
std::vector<std::pair<int, int>> tile_order(int nt) {
  std::vector<std::pair<int, int>> tiles;
  for (int ti = 0; ti < nt; ++ti)
    for (int tj = ti + 1; tj < nt; ++tj) tiles.emplace_back(ti, tj);
  for (int ti = 0; ti < nt; ++ti) tiles.emplace_back(ti, ti);
  return tiles;
}

}  // namespace

void Normal_Accumulator::apply_tile(int ti, int tj, int rows) {
  const int i0 = ti * tile, i1 = std::min(n_, i0 + tile), j0 = tj * tile, j1 = std::min(n_, j0 + tile);
  if (rjac_dp_ != nullptr)
    run_tile(Tile_Job<double>{wrows_dp_.data(), rows_dp_.data(), block_floats(panel_), rows, n_, i0, i1, j0, j1, rjac_dp_, ld_},
             wide_);
  else
    run_tile(Tile_Job<float>{wrows_.data(), rows_.data(), block_floats(panel_), rows, n_, i0, i1, j0, j1, rjac_, ld_}, wide_);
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
  if (rjac_dp_ != nullptr) {
    if (vx_dp_ != nullptr) rhs_baseline(rows_dp_.data(), block_floats(panel_), wr_dp_.data(), rows, n_, vx_dp_);
  } else if (rjac_ == nullptr) {
    return;
  } else if (library_) {
    if (vx_ != nullptr) {
#ifdef TELK_NM_X86
      if (Wide_Kernel_Available())
        rhs_rows_wide(lib_rows_.data(), stride_, lib_wr_.data(), rows, n_, vx_);
      else
#endif
        rhs_rows(lib_rows_.data(), stride_, lib_wr_.data(), rows, n_, vx_);
    }
    const std::vector<std::pair<int, int>> tiles = tile_order((n_ + lib_tile - 1) / lib_tile);
    const int workers = std::min<int>(threads_, static_cast<int>(tiles.size()));
    std::atomic<std::size_t> next{0};
    parallel([&] {
      for (std::size_t k; (k = next.fetch_add(1)) < tiles.size();)
        tile_library(lib_rows_.data(), stride_, rows, n_, tiles[k].first, tiles[k].second, rjac_, ld_);
    }, workers);
    return;
  } else if (vx_ != nullptr) {
#ifdef TELK_NM_X86
    if (wide_)
      rhs_wide(rows_.data(), block_floats(panel_), wr_.data(), rows, n_, vx_);
    else
#endif
      rhs_baseline(rows_.data(), block_floats(panel_), wr_.data(), rows, n_, vx_);
  }
  const std::vector<std::pair<int, int>> tiles = tile_order((n_ + tile - 1) / tile);
  const int workers = std::min<int>(threads_, static_cast<int>(tiles.size()));
  std::atomic<std::size_t> next{0};
  parallel([&] {
    for (std::size_t k; (k = next.fetch_add(1)) < tiles.size();) apply_tile(tiles[k].first, tiles[k].second, rows);
  }, workers);
}

}  // namespace Normal_Matrix
