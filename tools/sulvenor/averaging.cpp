// sulvenor: averaging of equivalent reflections, the .int file and the summary.
#include <cmath>
#include <limits>
#include <ostream>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "tools/sulvenor/sulvenor.h"

namespace TELK_Sulvenor {

namespace fio = fortran_io;
namespace ru = TELK_Reflections_Utilities;

namespace {

// Rounds to the nearest whole number instead of truncating, so an index that a matrix product has
// left at 1.9999 becomes 2 and not 1.
IVec3 rounded(const Vec3& h) {
  return {static_cast<int>(fio::nint(h[0])), static_cast<int>(fio::nint(h[1])), static_cast<int>(fio::nint(h[2]))};
}

Vec3 as_real(const IVec3& h) { return {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])}; }

// Three fields of width 4 with no separator, as the 3i4 of the format lines written by
// Write_Reduced_Int expects.
std::string indices_3i4(const IVec3& h) { return fio::write_I(h[0], 4) + fio::write_I(h[1], 4) + fio::write_I(h[2], 4); }

// One table line into a reused buffer (the table holds every observation).
const std::string& table_line(int pos, const Observed_Reflection& r) {
  // The buffer is shared by all calls on a thread, so the returned reference holds its text only
  // until the next call. Callers stream it at once.
  static thread_local std::string b;
  b.clear();
  const IVec3 h = rounded(r.h);
  fio::append_I(b, pos, 8);
  for (int c = 0; c < 3; ++c) fio::append_I(b, h[c], 4);
  // These blanks cover the NEqv, Ini and Fin columns (4 + 7 + 7 characters in the group line), so
  // that intensities of members and of the group mean stand in one column.
  b.append(18, ' ');
  fio::append_F(b, r.intensity, 12, 3);
  fio::append_F(b, r.sigma, 12, 3);
  fio::append_I(b, r.numor, 12);
  fio::append_F(b, r.angles[0], 10, 4);
  b += '\n';
  return b;
}

std::string reals_3f8(const Vec3& h) { return fio::write_F(h[0], 8, 4) + fio::write_F(h[1], 8, 4) + fio::write_F(h[2], 8, 4); }

// Shows the real indices as measured, and after the sigma the integer indices H with the arm
// number iv that Classify_Arm found. Unlike table_line, it adds no line end; the caller does.
std::string table_line_k(int pos, const Observed_Reflection& r, const IVec3& H, int iv) {
  return fio::write_I(pos, 8) + reals_3f8(r.h) + std::string(18, ' ') + fio::write_F(r.intensity, 12, 3) +
         fio::write_F(r.sigma, 12, 3) + "   " + indices_3i4(H) + fio::write_I(iv, 5) + fio::write_I(r.numor, 12) +
         fio::write_F(r.angles[0], 10, 4);
}

// The first arm l of the star with h - k(l) integer: l and the integer
// indices, or 0 and h rounded.
int Classify_Arm(const Vec3& h, const TELK_Propagation_Vectors::Group_K_Type& gk, IVec3& H) {
  // Set before the search, so that a reflection that belongs to no arm still leaves with usable
  // indices.
  H = rounded(h);
  for (int l = 1; l <= gk.Num_Arms; ++l) {
    const Vec3& k = gk.Star_K[static_cast<std::size_t>(l - 1)];
    const Vec3 d{h[0] - k[0], h[1] - k[1], h[2] - k[2]};
    // The first matching arm wins. With k = (0.5, 0, 0) as arm 1, h = (1.5, 0, 2) gives d = (1, 0,
    // 2), so H becomes (1, 0, 2) and the result is 1. Arm numbers count from 1 because 0 stands
    // for no arm.
    if (TELK_Math_General::ZbelongV(d)) {
      H = rounded(d);
      return l;
    }
  }
  return 0;
}

// Indices in the asymmetric unit.  Without Friedel's law in an acentric
// group the representative stays an image of h itself, not of -h, so that
// the two members of a Friedel pair keep distinct indices.
IVec3 asu_indices(const Reduction_Run& run, const IVec3& h) {
  const IVec3 a = ru::Get_Hequiv_Asu(h, run.sg);
  // The representative is kept when Friedel's law holds, when the group is not acentric, or when
  // the operators alone, without Friedel's law, carry h into it. What is left is a representative
  // reached through -h, and changing its sign turns it back into an image of h.
  if (run.set.friedel || run.sg.Centred != 1 || ru::Hkl_EquivI(a, h, run.sg, false)) return a;
  return {-a[0], -a[1], -a[2]};
}

// A line of the .int file in the layout of a code 7 header.
std::string line7(const Reduction_Run& run, const IVec3& H, const int* iv, double mean, double sigma,
                  const Observed_Reflection& r, int dubious) {
  std::vector<fio::Value> v;
  // With four further values the longest record has 12 entries: three indices, iv, mean, sigma,
  // cod, those four and the closing text. They must be added in the order of the fields in
  // layout7.
  v.reserve(12);
  for (int c = 0; c < 3; ++c) v.emplace_back(std::in_place_type<long long>, H[c]);
  // A null iv leaves the field out, since the layout of a header without propagation vectors has
  // no place for it.
  if (iv) v.emplace_back(std::in_place_type<long long>, *iv);
  v.emplace_back(std::in_place_type<double>, mean);
  v.emplace_back(std::in_place_type<double>, sigma);
  v.emplace_back(std::in_place_type<long long>, r.cod);
  for (float x : r.further) v.emplace_back(std::in_place_type<double>, x);
  v.emplace_back(std::in_place_type<std::string>, kDubious[dubious]);
  const fio::Format fmt = fio::Format::parse(run.layout7);
  std::string out;
  // A layout may spread the values over several records. They are joined by line ends with none
  // after the last, so the caller closes the line.
  for (const std::string& rec : fmt.write(v)) out += (out.empty() ? "" : "\n") + rec;
  return out;
}

// The smallest image of integer indices under the operators that
// Hkl_EquivR examines (and their opposites with Friedel's law), packed in
// 64 bits: two observations are equivalent when their keys are equal.
// Indices that are not whole numbers (or too large) get no key.
constexpr long long kNoKey = -1;
long long orbit_key(const Vec3& h, const Space_Group_Type& sg, bool friedel) {
  IVec3 hi{};
  for (int c = 0; c < 3; ++c) {
    // The comparison is exact, so indices must already be whole numbers, not just close to them;
    // treat_indices rounds them when no transformation is given. A NaN differs from itself and so
    // gets no key either.
    if (h[c] != std::nearbyint(h[c]) || std::fabs(h[c]) > 1000.0f) return kNoKey;
    hi[c] = static_cast<int>(h[c]);
  }
  // When Centred is not 1 the operator list is taken to be twice Num_Ops long; the size of SymOp
  // caps the loop in either case.
  const int n = std::min<int>(sg.Centred == 1 ? sg.Num_Ops : 2 * sg.Num_Ops, static_cast<int>(sg.SymOp.size()));
  const auto pack = [](int a, int b, int c) {
    // Adding 1024 maps -1024..1023 onto 0..2047, which is what a field of 11 bits holds: (1, 0,
    // -2) is stored as 1025, 1024, 1022. The first index takes the highest bits, so the smallest
    // key belongs to the image that comes first when ordered by a, then b, then c.
    return ((static_cast<long long>(a) + 1024) << 22) | ((static_cast<long long>(b) + 1024) << 11) |
           (static_cast<long long>(c) + 1024);
  };
  long long best = std::numeric_limits<long long>::max();
  for (int i = 0; i < n; ++i) {
    const auto& R = sg.SymOp[static_cast<std::size_t>(i)].Rot;
    // Indices transform as a row vector times the rotation matrix, hence the sums down the columns
    // of R. Using the rows would give wrong images on oblique axes such as hexagonal ones.
    // Translations change phases, not indices, and play no part.
    const int a = hi[0] * R[0][0] + hi[1] * R[1][0] + hi[2] * R[2][0];
    const int b = hi[0] * R[0][1] + hi[1] * R[1][1] + hi[2] * R[2][1];
    const int c = hi[0] * R[0][2] + hi[1] * R[1][2] + hi[2] * R[2][2];
    best = std::min(best, pack(a, b, c));
    // With the opposite image in the competition, h and -h reach the same minimum. Under the
    // identity alone, (1, 0, 0) and (-1, 0, 0) both get the key of (-1, 0, 0).
    if (friedel) best = std::min(best, pack(-a, -b, -c));
  }
  return best;
}

}  // namespace

// Walks the observations in order of angle. Each one that is still free and not absent becomes the
// head of a group, and the following observations within a small angular window join it if they
// are equivalent. Each group gets a weighted mean and a sigma and goes into run.groups for the
// writers of the .int file; a second pass collects the sums that Write_Reduction_Summary turns
// into R factors. Order_Observations must have run before, because the search stops at the first
// angle outside the window.
void Average_Equivalents(Reduction_Run& run) {
  const Reduction_Settings& s = run.set;
  std::ostream& o = run.out;
  const auto& obs = run.obs;
  const int n = static_cast<int>(obs.size());
  o << '\n';
  if (s.trans_given)
    o << "    DETAILED TREATMENT OF REFLECTIONS USING TRANSFORMED INDICES AS GIVEN ABOVE\n"
      << "    ==========================================================================\n";
  else
    o << "    DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION\n"
      << "    =====================================================================\n";
  const bool withk = s.kvec_given;
  if (withk)
    o << "\n  No      hr      kr      lr    NEqv   Ini   Fin     <Inten>      Sigma      h   k   l   iv       Numor    "
         "2Theta\n";
  else
    o << "\n      No   h   k   l  NEqv   Ini   Fin     <Inten>       Sigma       Numor    2Theta\n";

  // Holds the position of the head of the group an observation has joined, or 0 while it is free.
  // This keeps an observation from being counted in two groups.
  std::vector<int> used(obs.size() + 1, 0);  // positions from 1
  std::vector<long long> key;
  // Computing one key per observation beforehand reduces most pair tests to comparing two
  // integers, instead of looping over the operators for each pair. With propagation vectors the
  // arm and the k group decide equivalence, so no keys are made.
  if (!withk) {
    key.resize(obs.size());
    for (std::size_t j = 0; j < obs.size(); ++j) key[j] = orbit_key(obs[j].h, run.sg, s.friedel);
  }
  run.groups.clear();
  // Progress is reported at most about 60 times, and no more often than once in 100 reflections:
  // 30000 observations give a message every 500.
  const int every = std::max(n / 60, 100);
  for (int i = 1; i <= n; ++i) {
    if (i % every == 0) run.say("=> Reflection:" + fio::write_I(i, 10));
    if (used[static_cast<std::size_t>(i)] != 0) continue;
    const Observed_Reflection& head = obs[static_cast<std::size_t>(i - 1)];
    IVec3 hh = rounded(head.h);
    int iv = 0;
    if (withk) iv = Classify_Arm(head.h, run.gk, hh);
    const Vec3 hr = as_real(hh);
    // Satellites are not tested for absences; integer heads as without k.
    if (iv == 0 && ru::Hkl_AbsentR(hr, run.sg)) {
      // An absent reflection goes to the rejection list and founds no group, so it enters neither
      // the .int file nor the R factors.
      ++run.absences;
      run.rej << (withk ? reals_3f8(head.h) : indices_3i4(hh)) << fio::write_F(head.intensity, 12, 3)
              << fio::write_F(head.sigma, 12, 3);
      for (float a : head.angles) run.rej << fio::write_F(a, 8, 2);
      run.rej << fio::write_I(head.numor, 12) << '\n';
      continue;
    }
    Reflection_Group g;
    // ini and fin are the positions of the first and last member. Members of other groups may lie
    // between them, so neqv can be smaller than fin - ini + 1.
    g.ini = g.fin = i;
    g.neqv = 1;
    g.h = hh;
    g.iv = iv;
    g.members.push_back(i);
    used[static_cast<std::size_t>(i)] = i;
    if (withk)
      o << table_line_k(i, head, hh, iv) << '\n';
    else
      o << table_line(i, head);
    for (int j = i + 1; j <= n; ++j) {
      const Observed_Reflection& c = obs[static_cast<std::size_t>(j - 1)];
      // Angles are sorted, so once one is too far away all later ones are too. In unsorted data
      // this break would split groups. For code 7 angles[0] holds sin(theta)/lambda, and the limit
      // of 0.2 is then in those units.
      if (std::fabs(c.angles[0] - head.angles[0]) > 0.2f) break;
      if (used[static_cast<std::size_t>(j)] != 0) continue;  // already in a group
      // Code 7 observations whose first further value differs by more than 0.1 are kept apart even
      // if their indices are equivalent. The one passed over stays free and can head a group of
      // its own later.
      if (s.format_code == 7 && std::fabs(c.further[0] - head.further[0]) > 0.1f) continue;
      IVec3 hc{};
      int ivc = 0;
      if (withk) {
        ivc = Classify_Arm(c.h, run.gk, hc);
        // Satellites of different arms are not merged here, even if symmetry relates the arms;
        // Average_Domains brings them together when domain averaging is asked for.
        if (ivc != iv) continue;
        const bool eq = ivc != 0 ? TELK_Propagation_Vectors::Hkl_Equiv_Gk(c.h, head.h, run.gk, s.friedel)
                                 : ru::Hkl_EquivR(c.h, head.h, run.sg, s.friedel);
        if (!eq) continue;
      } else {
        const long long kh = key[static_cast<std::size_t>(i - 1)], kc = key[static_cast<std::size_t>(j - 1)];
        // If both observations have a key, comparing the keys settles it. If either has none, the
        // indices themselves are tested, with the rounded indices of the head.
        if (kh != kNoKey && kc != kNoKey ? kh != kc : !ru::Hkl_EquivR(c.h, hr, run.sg, s.friedel)) continue;
      }
      used[static_cast<std::size_t>(j)] = i;
      ++g.neqv;
      g.fin = j;
      g.members.push_back(j);
      if (withk)
        o << table_line_k(j, c, hc, ivc) << '\n';
      else
        o << table_line(j, c);
    }
    // Statistics over the members.
    double W = 0.0;
    // Each observation weighs 1/sigma², so a sigma of zero would make W infinite. Guard_Intensity
    // has replaced zero and negative sigmas while reading.
    for (int j : g.members) {
      const float sj = obs[static_cast<std::size_t>(j - 1)].sigma;
      W += 1.0 / (double(sj) * sj);
    }
    double mean = 0.0;
    for (int j : g.members) {
      const auto& r = obs[static_cast<std::size_t>(j - 1)];
      // The weights are divided by W so that they add up to 1. Intensities 100 and 110 with sigmas
      // 1 and 2 weigh 1 and 0.25, so W = 1.25, the shares are 0.8 and 0.2, and the mean is 102.
      mean += (1.0 / (double(r.sigma) * r.sigma)) / W * r.intensity;
    }
    double sd2 = 0.0, sig2 = 0.0, sigs = 0.0;
    for (int j : g.members) {
      const auto& r = obs[static_cast<std::size_t>(j - 1)];
      const double w = (1.0 / (double(r.sigma) * r.sigma)) / W;
      // The threshold is a fraction of the mean, not a percentage. In the example, 110 deviates by
      // 8/102 = 0.078. One such member is enough to mark the whole group. The mean is positive
      // because Guard_Intensity lets no intensity of zero or below through.
      if (std::fabs(mean - r.intensity) / mean > s.warn) g.dubious = 1;
      sd2 += w * (mean - r.intensity) * (mean - r.intensity);
      sig2 += double(r.sigma) * r.sigma;
      sigs += r.sigma;
    }
    const double N = static_cast<double>(g.members.size());
    // sp is the error of a plain mean propagated from the sigmas, sm the average sigma and sd the
    // weighted spread about the mean. In the example sp = sqrt(5)/2 = 1.12, sm = 1.5 and sd =
    // sqrt(0.8·4 + 0.2·64) = 4.
    const double sp = std::sqrt(sig2) / N, sm = sigs / N, sd = std::sqrt(sd2);
    g.mean = static_cast<float>(mean);
    // With stati the sigma follows from the individual sigmas alone (1.12 in the example).
    // Otherwise the larger of average sigma and spread is taken (4), so that disagreement between
    // equivalents widens the error. A group of one keeps the sigma of its observation either way.
    g.sigma = static_cast<float>(s.stati ? sp : std::max(sm, sd));
    if (withk)
      o << "   =>" << reals_3f8(head.h) << fio::write_I(g.neqv, 7) << fio::write_I(g.ini, 7) << fio::write_I(g.fin, 7);
    else
      o << "   =>   " << indices_3i4(hh) << fio::write_I(g.neqv, 4) << fio::write_I(g.ini, 7) << fio::write_I(g.fin, 7);
    o << fio::write_F(g.mean, 12, 3) << fio::write_F(g.sigma, 12, 3) << kDubious[g.dubious] << "\n\n";
    run.sum_sigma += g.sigma;
    run.groups.push_back(std::move(g));
  }

  for (const Reflection_Group& g : run.groups) {
    // A single observation agrees perfectly with its own mean. Counting it would add nothing to
    // the deviations but enlarge sum_s and sum_a, and so make the R factors look better than they
    // are.
    if (g.neqv <= 1) continue;
    double Wg = 0.0;
    for (int j : g.members) {
      const float sj = obs[static_cast<std::size_t>(j - 1)].sigma;
      Wg += 1.0 / (double(sj) * sj);
    }
    for (int j : g.members) {
      const auto& r = obs[static_cast<std::size_t>(j - 1)];
      ++run.obs_with_equivalents;
      const double s2 = double(r.sigma) * r.sigma;
      // sum_a and sum_b are the denominator and numerator of the weighted R factor, both divided
      // by Wg so that the weights of each group add up to 1. The example adds 8000 + 2420 = 10420
      // to sum_a and 3.2 + 12.8 = 16 to sum_b.
      run.sum_a += (r.intensity / double(r.sigma)) * (r.intensity / double(r.sigma)) / Wg;
      run.sum_b += (g.mean - double(r.intensity)) * (g.mean - double(r.intensity)) / s2 / Wg;
      run.sum_d += std::fabs(g.mean - double(r.intensity));
      run.sum_s += r.intensity;
    }
  }
}

// Splits each group into the twin domains that contribute to it, using the indices and angles of
// its first observation. A group with no contributing domain goes to the rejection list and into
// the twin totals, which Write_Reduction_Summary prints later.
void Write_Twin_Reflections(Reduction_Run& run) {
  std::ostream& f = run.intf;
  const Twin_Law& t = run.twin;
  run.say("");
  run.say(" => Indices have been transformed according to TWIN commands ");
  run.out << "\n => Indices have been transformed according to TWIN commands \n";
  const Space_Group_Type* dg = t.spg_given ? &run.twin_sg : nullptr;
  std::string dg_symbol = run.twin_sg.HM_Symbol;
  while (!dg_symbol.empty() && dg_symbol.back() == ' ') dg_symbol.pop_back();
  std::array<Vec3, kMaxDomains> hn{};
  std::array<int, kMaxDomains> idom{};
  const auto r3 = [](const Vec3& h) { return indices_3i4(rounded(h)); };
  const auto f3 = [](const Vec3& h) {
    return fio::write_F(h[0], 6, 2) + fio::write_F(h[1], 6, 2) + fio::write_F(h[2], 6, 2);
  };
  for (const Reflection_Group& g : run.groups) {
    const Observed_Reflection& r = run.obs[static_cast<std::size_t>(g.ini - 1)];
    Get_Twin_Domains(t, r.h, hn, idom, &r.angles, dg, &run.screen);
    // hn and idom have kMaxDomains elements, so a twin law with more domains is cut to that
    // number.
    const int nd = std::min(t.ndom, kMaxDomains);
    // v becomes the lowest domain that contributes, and stays 0 when none does.
    int v = 0;
    for (int n = 1; n <= nd; ++n)
      if (idom[static_cast<std::size_t>(n - 1)] == 1) {
        v = n;
        break;
      }
    // The other contributing domains are written first, from the highest down, with -1 and 0 in
    // place of mean and sigma; domain v closes the set with the measured values. If domains 2 and
    // 3 of three contribute, v = 2: the line of domain 3 carries -1, and the line of domain 2
    // follows with the mean.
    for (int n = nd; n >= v + 1 && v > 0; --n)
      if (idom[static_cast<std::size_t>(n - 1)] == 1)
        f << r3(hn[static_cast<std::size_t>(n - 1)]) << fio::write_F(-1.0, 14, 4) << fio::write_F(0.0, 14, 4)
          << fio::write_I(n, 5) << '\n';
    if (v > 0) {
      f << r3(hn[static_cast<std::size_t>(v - 1)]) << fio::write_F(g.mean, 14, 4) << fio::write_F(g.sigma, 14, 4)
        << fio::write_I(v, 5);
      for (float a : r.angles) f << fio::write_F(a, 8, 2);
      f << kDubious[g.dubious] << '\n';
      continue;
    }
    // The heading is printed once, before the first rejected group, so the counter may be raised
    // only after this test.
    if (run.twin_rejected == 0)
      run.rej << "\n => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:\n\n";
    run.rej << "\n => Reflection:" << f3(r.h) << fio::write_F(g.mean, 10, 2) << fio::write_F(g.sigma, 10, 2)
            << " has been rejected for the present TWIN LAW\n";
    for (int n = 1; n <= nd; ++n) {
      run.rej << "                Domain:" << fio::write_I(n, 3) << "    -> " << f3(hn[static_cast<std::size_t>(n - 1)]);
      // An idom of -1 marks a domain whose indices are forbidden by the twin space group; other
      // values without a contribution get no remark.
      if (idom[static_cast<std::size_t>(n - 1)] == -1) run.rej << " Forbidden in " << dg_symbol;
      run.rej << '\n';
    }
    ++run.twin_rejected;
    run.twin_rejected_sum += g.mean;
  }
}

// Merges groups that have the same integer indices but belong to different arms of the star, and
// writes one line for each merged set. It relies on run.groups being in order of the angle of the
// first observation, as Average_Equivalents leaves them.
void Average_Domains(Reduction_Run& run) {
  std::ostream& f = run.intf;
  const auto& gk = run.gk;
  const Vec3& k1 = gk.Star_K[0];
  const auto kline = [&](int l, const Vec3& k) {
    f << fio::write_I(l, 4) << fio::write_F(k[0], 10, 4) << fio::write_F(k[1], 10, 4) << fio::write_F(k[2], 10, 4)
      << '\n';
  };
  const bool code7 = run.set.format_code == 7;
  int aJ = 0;
  if (gk.Equiv_Minus_K) {
    f << fio::write_I(1, 6) << "  ! Number of Propagation vectors (Domain averaged for all k in the star)\n";
    kline(1, k1);
    aJ = gk.Num_Arms;
  } else {
    if (!code7) {
      f << fio::write_I(2, 6) << "  ! Number of Propagation vectors (Domain averaged: only k,-k)\n";
      kline(1, k1);
      kline(2, {-k1[0], -k1[1], -k1[2]});
    }
    aJ = std::max(1, gk.Num_Arms / 2);  // a star of one arm: no factor 0
  }
  const auto& groups = run.groups;
  const std::size_t P = groups.size();
  std::vector<int> domain(P, 0);
  // Arms 1..aJ form domain 1, higher ones domain 2, and reflections without an arm keep 0. With
  // six arms and k not equivalent to -k, aJ is 3, so arms 1 to 3 go to domain 1 and 4 to 6 to
  // domain 2. If k and -k are equivalent, aJ covers all arms and domain 2 does not occur.
  for (std::size_t g = 0; g < P; ++g) domain[g] = groups[g].iv > aJ ? 2 : (groups[g].iv > 0 ? 1 : 0);
  std::vector<char> merged(P, 0);
  int written = 0;
  const auto key = [&](std::size_t g) { return run.obs[static_cast<std::size_t>(groups[g].ini - 1)].angles[0]; };
  for (std::size_t g = 0; g < P; ++g) {
    if (merged[g]) continue;
    int c = 1;
    double isum = groups[g].mean, ssum = groups[g].sigma, dev = 0.0;
    for (std::size_t q = g + 1; q < P; ++q) {
      // Groups are visited in order of angle, so the first one beyond the window ends the search.
      if (std::fabs(key(q) - key(g)) > 0.4f) break;
      // The integer indices must be identical here; symmetry equivalents with other indices are
      // not merged.
      if (merged[q] || groups[q].h != groups[g].h || domain[q] != domain[g]) continue;
      merged[q] = 1;
      ++c;
      isum += groups[q].mean;
      ssum += groups[q].sigma;
      // Deviations are taken from the first group of the set, not from the average of the set.
      dev += std::fabs(double(groups[g].mean) - groups[q].mean);
    }
    merged[g] = 1;
    // The average over the c groups found is multiplied by the number of arms aJ, which makes up
    // for arms that were not measured. With aJ = 3 and two groups of mean 10 and 14, the result is
    // 24·3/2 = 36; the sigmas are scaled in the same way.
    const double id = isum * aJ / c, sd = ssum * aJ / c;
    const Observed_Reflection& r = run.obs[static_cast<std::size_t>(groups[g].ini - 1)];
    ++written;
    if (code7) {
      // The domain number goes into the field that otherwise holds the number of the propagation
      // vector.
      f << line7(run, groups[g].h, &domain[g], id, sd, r, groups[g].dubious) << '\n';
      continue;
    }
    f << indices_3i4(groups[g].h) << fio::write_I(domain[g], 5) << fio::write_F(id, 14, 4) << fio::write_F(sd, 14, 4)
      << fio::write_I(1, 5);
    for (float a : r.angles) f << fio::write_F(a, 8, 2);
    // Spread of the set in percent of its intensity. For the means 10 and 14 dev is 4, which
    // scales to 6, and 100·6/36 gives 16.67.
    f << "     " << fio::write_F(id != 0.0 ? 100.0 * (dev * aJ / c) / id : 0.0, 8, 2) << fio::write_I(c, 5)
      << kDubious[groups[g].dubious] << '\n';
  }
  run.say(" => Number of domain-averaged reflections    : " + fio::write_I(written, 6));
}

// Writes the .int file from run.groups, so Average_Equivalents must have run. One form is chosen
// in a fixed order: powder first, then propagation vectors, then twins, then the plain list. Each
// of the first three returns when done, so a powder run ignores the k and twin settings.
void Write_Reduced_Int(Reduction_Run& run) {
  const Reduction_Settings& s = run.set;
  std::ostream& f = run.intf;
  const auto& obs = run.obs;
  const bool code7 = s.format_code == 7;
  if (s.powder || !code7)
    f << s.title << '\n';
  else
    f << run.header7;
  if (s.powder) {
    f << "Intensities to be read from Zandrovi JBT=-3, IRF=2\n";
    for (const Reflection_Group& g : run.groups) {
      const IVec3 a = asu_indices(run, g.h);
      const double F = std::sqrt(double(g.mean));
      // Structure factors are written, not intensities. From F = sqrt(I) follows sigma(F) =
      // sigma(I)/(2F): a mean of 100 with sigma 4 gives F = 10 and 0.2. The mean is positive, so
      // the division is defined.
      f << indices_3i4(a) << fio::write_I(ru::Hkl_MultI(g.h, run.sg, s.friedel), 6) << fio::write_F(F, 14, 4)
        << fio::write_F(g.sigma * 0.5 / F, 14, 4) << '\n';
    }
    return;
  }
  if (s.kvec_given) {
    if (!code7)
      f << "(3i4,i5,2F14.4,i5,4f8.2)\n"
        << fio::write_F(s.lambda, 9, 5) << (s.format_code == 8 ? "   2   0" : "   0   0") << '\n';
    if (s.domains) {
      Average_Domains(run);
      return;
    }
    f << fio::write_I(run.gk.Num_Arms, 6) << "  ! Number of Propagation vectors (star_k)\n";
    for (int l = 1; l <= run.gk.Num_Arms; ++l) {
      const Vec3& k = run.gk.Star_K[static_cast<std::size_t>(l - 1)];
      f << fio::write_I(l, 4) << fio::write_F(k[0], 10, 4) << fio::write_F(k[1], 10, 4) << fio::write_F(k[2], 10, 4)
        << '\n';
    }
    for (const Reflection_Group& g : run.groups) {
      const Observed_Reflection& r = obs[static_cast<std::size_t>(g.ini - 1)];
      if (code7) {
        f << line7(run, g.h, &g.iv, g.mean, g.sigma, r, g.dubious) << '\n';
        continue;
      }
      f << indices_3i4(g.h) << fio::write_I(g.iv, 5) << fio::write_F(g.mean, 14, 4) << fio::write_F(g.sigma, 14, 4)
        << fio::write_I(1, 5);
      for (float a : r.angles) f << fio::write_F(a, 8, 2);
      f << kDubious[g.dubious] << '\n';
    }
    return;
  }
  if (s.twin) {
    if (!code7)
      f << (s.format_code == 8 ? "(3i4,2f10.6,i5,f8.5,3f8.2,a)\n" : "(3i4,2F14.4,i5,4f8.2)\n")
        << fio::write_F(s.lambda, 9, 5) << "   0   1\n";
    Write_Twin_Reflections(run);
    return;
  }
  if (code7) {
    // the copied header holds the layout and wavelength lines
  } else if (s.format_code == 8) {
    f << "(3i4,2f10.6,i5,f8.5,3f8.2,a)\n"
      << "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat  Ext  read_strf\n"
      << fio::write_F(s.lambda, 9, 5) << "    2       0      0.9400    0.9400    0      0       0\n";
  } else {
    f << "(3i4,2F14.4,i5,4f8.2)\n" << fio::write_F(s.lambda, 9, 5) << "   0   0\n";
  }
  for (const Reflection_Group& g : run.groups) {
    const Observed_Reflection& r = obs[static_cast<std::size_t>(g.ini - 1)];
    if (code7) {
      // The null pointer leaves out the field for the vector number, as a header without k has
      // none.
      f << line7(run, g.h, nullptr, g.mean, g.sigma, r, g.dubious) << '\n';
    } else if (s.format_code == 8) {
      const Vec3 z = TELK_Diffractometer_Geometry::Z1_From_Normal_Beam(s.lambda, r.angles[3], r.angles[1], r.angles[2]);
      const double zz = double(z[0]) * z[0] + double(z[1]) * z[1] + double(z[2]) * z[2];
      // The squared sine of the angle between z and the third axis: z = (3, 0, 4) gives 1 - 16/25
      // = 0.36. A vector of zero length has no direction and gets 0, which avoids a division by
      // zero.
      const double q = zz > 0.0 ? 1.0 - double(z[2]) * z[2] / zz : 0.0;
      f << indices_3i4(g.h) << fio::write_F(g.mean, 10, 6) << fio::write_F(g.sigma, 10, 6) << fio::write_I(1, 5)
        << fio::write_F(q, 8, 5) << fio::write_F(0.0, 8, 2) << fio::write_F(0.0, 8, 2) << fio::write_F(0.0, 8, 2)
        << kDubious[g.dubious] << '\n';
    } else {
      // Here, as in the powder list, the indices are moved into the asymmetric unit; codes 7 and 8
      // write those of the head of the group.
      f << indices_3i4(asu_indices(run, g.h)) << fio::write_F(g.mean, 14, 4) << fio::write_F(g.sigma, 14, 4)
        << fio::write_I(1, 5);
      for (float a : r.angles) f << fio::write_F(a, 8, 2);
      f << kDubious[g.dubious] << '\n';
    }
  }
}

// Must come last: the sums come from Average_Equivalents and the twin counts from
// Write_Twin_Reflections. The lines are built once and sent to both the output file and the
// screen, so the two agree.
void Write_Reduction_Summary(Reduction_Run& run) {
  const double P = static_cast<double>(run.groups.size());
  const std::string lines[8] = {
      " => Number of reflections read               : " + fio::write_I(static_cast<long long>(run.obs.size()), 10),
      " => Number of valid independent   reflections: " + fio::write_I(static_cast<long long>(P), 10),
      " => Number of obs. with equival.  reflections: " + fio::write_I(run.obs_with_equivalents, 10),
      " => Number of rejected (absences) reflections: " + fio::write_I(run.absences, 10),
      " => R-internal for equivalent reflections (%): " +
          fio::write_F(100.0 * run.sum_d / std::max(1.0, run.sum_s), 10, 2),
      " => R-weighted for equivalent reflections (%): " +
          fio::write_F(100.0 * std::sqrt(run.sum_b / std::max(1.0, run.sum_a)), 10, 2),
      " => Average Intensity of reflections         : " + fio::write_F(P > 0 ? run.sum_s / P : 0.0, 10, 2),
      " => Average sigma for equivalent reflections : " + fio::write_F(P > 0 ? run.sum_sigma / P : 0.0, 10, 2)};
  run.out << '\n';
  for (const std::string& l : lines) run.out << l << '\n';
  run.say("");
  for (const std::string& l : lines) run.say(l);
  if (run.set.twin) {
    const std::string a = " => Number of domain rejected reflections    : " + fio::write_I(run.twin_rejected, 10);
    const std::string b = " => Average intensity of domain rejected ref.: " +
                          fio::write_F(run.twin_rejected > 0 ? run.twin_rejected_sum / run.twin_rejected : 0.0, 10, 2);
    run.out << a << '\n' << b << '\n';
    run.say(a);
    run.say(b);
  }
}

}  // namespace TELK_Sulvenor
