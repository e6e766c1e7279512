// Vector kernels of the list route: sine and cosine of phases in turns, the
// exponential, geometric sums over blocks of reflections, and the threads.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <system_error>
#include <thread>

#include "lib/refinement/structure_factors/structure_factors_detail.h"

namespace TELK_Structure_Factors::detail {

Index_Columns index_columns;
int list_threads = 0;
bool scalar_route = false;
long table_generation = 0;

namespace {

// Adding and taking away 1.5 * 2^23 rounds a float below 2^22 in size to the
// nearest integer.
constexpr float Round_Magic = 12582912.0f;
constexpr float Half_Pi = 1.57079632679489662f;

// Work (terms) below which one thread does it all.
constexpr double Parallel_Work = 2.0e5;

constexpr int Block_Terms = 1024;

std::size_t padded(std::size_t n) { return (n / Chunk + 2) * Chunk; }

}  // namespace

void sincos_turns(const float* __restrict t, float* __restrict c, float* __restrict s) {
  for (int e = 0; e < Chunk; ++e) {
    // Nearest quarter turn q and the rest x in [-pi/4, pi/4].
    const float r = t[e] - ((t[e] + Round_Magic) - Round_Magic);
    const float u = 4.0f * r;
    const float qf = (u + Round_Magic) - Round_Magic;
    const float x = (u - qf) * Half_Pi;
    const int q = static_cast<int>(qf);
    const float x2 = x * x;
    const float sp = x + x * x2 * (-1.6666654611e-1f + x2 * (8.3321608736e-3f + x2 * -1.9515295891e-4f));
    const float cp =
        1.0f - 0.5f * x2 + x2 * x2 * (4.166664568298827e-2f + x2 * (-1.388731625493765e-3f + x2 * 2.443315711809948e-5f));
    // Quarter turns q: swap sine and cosine for odd q, then the signs.
    const float swap = static_cast<float>(q & 1);
    const float keep = 1.0f - swap;
    const float sin_sign = 1.0f - 2.0f * static_cast<float>((q >> 1) & 1);
    const float cos_sign = 1.0f - 2.0f * static_cast<float>(((q + 1) >> 1) & 1);
    s[e] = sin_sign * (keep * sp + swap * cp);
    c[e] = cos_sign * (keep * cp + swap * sp);
  }
}

void exp_chunk(const float* __restrict x, float* __restrict y) {
  // The clamp to [-87.3, 88.3] keeps 2^n a normal float; it has a loop of its
  // own, which the compiler vectorises (joined to the rest it does not).
  float w[Chunk];
  for (int e = 0; e < Chunk; ++e) {
    const float v = x[e] > -87.3f ? x[e] : -87.3f;
    w[e] = v < 88.3f ? v : 88.3f;
  }
  for (int e = 0; e < Chunk; ++e) {
    const float v = w[e];
    // n = nearest integer to v / ln 2, read from the bits of the rounding sum.
    const float big = v * 1.44269504089f + Round_Magic;
    const float nf = big - Round_Magic;
    const std::int32_t n = std::bit_cast<std::int32_t>(big) - 0x4B400000;
    const float r = (v - nf * 0.693359375f) - nf * -2.12194440e-4f;
    const float p = ((((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r +
                       1.6666665459e-1f) * r + 5.0000001201e-1f) * (r * r) + r) + 1.0f;
    y[e] = p * std::bit_cast<float>((n + 127) << 23);
  }
}

void fill_index_columns(const Factor_Tables& tb, Index_Columns& c) {
  const std::size_t n = tb.HR.size();
  for (auto* v : {&c.h, &c.k, &c.l, &c.t}) v->assign(padded(n), 0.0f);
  for (std::size_t e = 0; e < n; ++e) {
    c.h[e] = static_cast<float>(tb.HR[e][0]);
    c.k[e] = static_cast<float>(tb.HR[e][1]);
    c.l[e] = static_cast<float>(tb.HR[e][2]);
    c.t[e] = tb.HTR[e];
  }
}

void geometric_sums_block(const Factor_Tables& tb, Sum_Tables& sums, const TELK_Atoms::Atom_Type& a, int j, int i0,
                          int i1, int natoms, int nops, bool centric) {
  if (i1 <= i0 || nops <= 0) return;
  const std::size_t e0 = static_cast<std::size_t>(nops) * i0;
  const std::size_t n = static_cast<std::size_t>(nops) * (i1 - i0);
  thread_local std::vector<float> cs, sn;
  cs.resize(padded(n));
  sn.resize(padded(n));
  const float x0 = a.Coord[0], x1 = a.Coord[1], x2 = a.Coord[2];
  const bool aniso = is_aniso(a);
  const auto& b = a.Aniso;
  const float b0 = b[0], b1 = b[1], b2 = b[2], b3 = 2.0f * b[3], b4 = 2.0f * b[4], b5 = 2.0f * b[5];
  const auto& col = tb.Columns;
  for (std::size_t c = 0; c < n; c += Chunk) {
    const float* H = col.h.data() + e0 + c;
    const float* K = col.k.data() + e0 + c;
    const float* L = col.l.data() + e0 + c;
    const float* T = col.t.data() + e0 + c;
    float t[Chunk];
    for (int e = 0; e < Chunk; ++e) t[e] = H[e] * x0 + K[e] * x1 + L[e] * x2 + T[e];
    float* __restrict C = cs.data() + c;
    float* __restrict S = sn.data() + c;
    sincos_turns(t, C, S);
    if (aniso) {
      float q[Chunk], w[Chunk];
      for (int e = 0; e < Chunk; ++e)
        q[e] = -(b0 * H[e] * H[e] + b1 * K[e] * K[e] + b2 * L[e] * L[e] + b3 * H[e] * K[e] + b4 * H[e] * L[e] +
                 b5 * K[e] * L[e]);
      exp_chunk(q, w);
      for (int e = 0; e < Chunk; ++e) {
        C[e] *= w[e];
        S[e] *= w[e];
      }
    }
  }
  for (int i = i0; i < i1; ++i) {
    const std::size_t base = static_cast<std::size_t>(nops) * (i - i0);
    float A = 0.0f, B = 0.0f;
    for (int k = 0; k < nops; ++k) A += cs[base + k];
    if (!centric)
      for (int k = 0; k < nops; ++k) B += sn[base + k];
    const std::size_t e = j + static_cast<std::size_t>(natoms) * i;
    sums.Aj[e] = A;
    sums.Bj[e] = B;
  }
}

void geometric_sums_range(const Factor_Tables& tb, Sum_Tables& sums, const Atom_List_Type& Atm,
                          std::span<const int> atoms, int i0, int i1, int natoms, int nops, bool centric) {
  // Sub-blocks of about Block_Terms phases keep the work arrays in cache.
  const int step = std::max(1, Block_Terms / std::max(1, nops));
  for (int b0 = i0; b0 < i1; b0 += step) {
    const int b1 = std::min(i1, b0 + step);
    for (int j : atoms) geometric_sums_block(tb, sums, Atm.Atoms[j], j, b0, b1, natoms, nops, centric);
  }
}

void thermal_block(Sum_Tables& sums, const TELK_Atoms::Atom_Type& a, int j, int natoms,
                   const Reflection_List_Type& Reflex, int i0, int i1) {
  float arg[Chunk], val[Chunk];
  const float occ = a.Occ, biso = a.Biso;
  for (int c = i0; c < i1; c += Chunk) {
    const int m = std::min(Chunk, i1 - c);
    std::fill(arg, arg + Chunk, 0.0f);
    for (int e = 0; e < m; ++e) {
      const float s = Reflex.Ref[c + e].S;
      arg[e] = -biso * (s * s);
    }
    exp_chunk(arg, val);
    for (int e = 0; e < m; ++e) sums.Occ_DW[j + static_cast<std::size_t>(natoms) * (c + e)] = occ * val[e];
  }
}

void for_reflection_blocks(int nref, double work, const std::function<void(int, int)>& f) {
  // Small work runs on one thread without asking the system (a file read on
  // every call in the hot loops of the annealing).
  static const int hardware = static_cast<int>(std::min(8u, std::thread::hardware_concurrency()));
  int nt = list_threads > 0 ? list_threads : hardware;
  if (work < Parallel_Work) nt = 1;
  nt = std::clamp(nt, 1, std::max(1, nref));
  if (nt == 1) {
    f(0, nref);
    return;
  }
  std::vector<std::thread> pool;
  for (int t = 1; t < nt; ++t) {
    const int i0 = static_cast<int>(static_cast<long long>(nref) * t / nt);
    const int i1 = static_cast<int>(static_cast<long long>(nref) * (t + 1) / nt);
    try {
      pool.emplace_back(f, i0, i1);
    } catch (const std::system_error&) {
      f(i0, i1);  // no thread to be had: this one does the block
    }
  }
  f(0, static_cast<int>(static_cast<long long>(nref) / nt));
  for (auto& th : pool) th.join();
}

}  // namespace TELK_Structure_Factors::detail
