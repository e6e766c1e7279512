// Normal_Matrix: accumulation of the normal equations of a least-squares
// cycle from the weighted derivative rows of the profile points.
//
// A point with derivative row d (n values), weight w (1/variance) and residual
// r = y - yc adds w d d^T to the upper triangle of the normal matrix (row index
// <= column index) and w r d to the right-hand side.  Rows are buffered in
// panels, laid out for the kernels as they arrive; a full panel (or `Flush`)
// is applied as a blocked rank-k update, threaded over square tiles of the
// matrix by a set of worker threads kept for the accumulator's lifetime.  Every tile sums its panel over the points in
// their order of arrival, in a tile-local accumulator, so the result is
// bit-for-bit the same for any thread count.
//
// The register kernel is chosen once at run time: a wide one where the CPU has
// AVX2 and FMA, the baseline one elsewhere.  The two round differently, so the
// bits are the same for any thread count on a given machine and kernel.
//
// The matrix is the caller's single-precision array (`RJAC`): element (i, j),
// 0-based, at rjac[i * ld + j]; only j >= i is touched.  The right-hand side
// (`VX`) is summed in double per panel and added in single precision.
//
// Bound to double-precision arrays instead (`Bind_Double`), the products and
// the sums are formed in double throughout, for the ill-conditioned normal
// matrices that single precision cannot carry; the derivative rows, weights
// and residuals given stay single precision.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace Normal_Matrix {

class Normal_Accumulator {
 public:
  // n parameters; panel rows buffered before an update; threads >= 1.
  explicit Normal_Accumulator(int n = 0, int panel_rows = 1024, int threads = 1);
  ~Normal_Accumulator();
  Normal_Accumulator(const Normal_Accumulator&) = delete;
  Normal_Accumulator& operator=(const Normal_Accumulator&) = delete;

  // Binds the target arrays; both must outlive the accumulation.  Nothing is
  // zeroed here: the cycle zeroes `RJAC` and `VX` itself.
  // Rows still buffered go to the arrays bound before.
  void Bind(float* rjac, int ld, float* vx);
  // As Bind, for accumulation in double precision; the next Bind returns to
  // single precision.
  void Bind_Double(double* rjac, int ld, double* vx);
  bool Double_Precision() const { return rjac_dp_ != nullptr; }

  // Buffers one point (d holds n values); a full panel is applied at once.
  void Add_Point(const float* d, float w, float r);
  // Applies the rows still buffered.  Call once after the last point.
  void Flush();

  int Parameters() const { return n_; }
  int Threads() const { return threads_; }
  void Set_Threads(int threads) { threads_ = threads < 1 ? 1 : threads; }

  // True where the CPU runs the wide kernel.
  static bool Wide_Kernel_Available();
  // Selects the wide kernel (when available) or the baseline one, in place
  // of the library's; the rows buffered are applied first.
  void Use_Wide_Kernel(bool on);
  bool Wide_Kernel() const { return wide_ && !library_; }
  // True where an OpenBLAS is installed: its rank-k update and matrix
  // product then sum each row block of tiles of a single-precision panel,
  // from the rows times sqrt(w) (its own order of the sums, the same bits
  // for any thread count); only when selected.  The default is the wide
  // kernel where available, else the baseline one.  A negative weight, which has no square
  // root, returns the accumulator to its own kernels from that point on.
  // The library's panels hold at least 4096 points.
  static bool Library_Kernel_Available();
  void Use_Library_Kernel(bool on);
  bool Library_Kernel() const { return library_ && rjac_dp_ == nullptr; }

 private:
  struct Pool;
  void apply_tile(int ti, int tj, int rows);
  // Runs f on `workers` threads (the caller's and the kept workers).
  void parallel(const std::function<void()>& f, int workers);
  int n_ = 0, panel_ = 0, threads_ = 1;
  int used_ = 0;
  int stride_ = 0;  // n rounded up to the tile
  bool wide_ = false;
  bool library_ = false;  // single precision only: panels in rows, times sqrt(w)
  int lib_panel_ = 0;
  std::vector<float> lib_wr_, lib_rows_;  // the library's panel: sqrt(w) r, the rows times sqrt(w)
  void make_library_panel();
  float* rjac_ = nullptr;
  int ld_ = 0;
  float* vx_ = nullptr;
  std::vector<float> wr_;     // panel, the weights times the residuals
  std::vector<float> rows_;   // panel x stride, the derivative rows in column blocks
  std::vector<float> wrows_;  // panel x stride, the rows times their weight
  // Double precision: the targets and the panel, in the layout above.
  double* rjac_dp_ = nullptr;
  double* vx_dp_ = nullptr;
  std::vector<double> wr_dp_, rows_dp_, wrows_dp_;
  std::unique_ptr<Pool> pool_;
};

}  // namespace Normal_Matrix
