// Times the multipolar form-factor terms with derivatives (per vector: one
// call each, and all vectors of a record at once), the
// flipping ratio of a reflection of 8 QUAD atoms x 16 operators of P4/mmm
// (value, and with derivatives), and the spin-density synthesis of 3,000
// coefficients on 64^3.  Writes the inputs and results to the file named by
// the first argument (for compare.py), then one line per timing:
//   <what>_ns <ns per call, reflection or map>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "bench/multipolar/multipolar_steps.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/kernels/multipolar_form_factors.h"
#include "main/kernels/multipolar_kernel.h"
#include "main/outputs/spin_density_map.h"

namespace {

namespace MF = Multipolar_Form_Factors;
namespace SK = Structure_Kernels;

// Runs f reps times and returns the shortest wall time in seconds, which leaves out repeats slowed
// by other load. Whatever f writes is overwritten by each repeat, so callers are left with the
// results of the last one.
template <class F>
double best_of(int reps, F&& f) {
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// Slot numbers s count from 1 and xl from 0, so slot s is xl[s - 1]. All random draws come from
// the caller's generator: adding, dropping or reordering one here changes every input drawn after
// it.
MF::Form_Factor_Record record(MF::Expansion e, std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f), p(-180.0f, 180.0f);
  MF::Form_Factor_Record r;
  r.Type = e;
  r.Num.fill(1);
  // A first fill of slots 19 to 50 in -1..1; the lines below then overwrite the slots that need
  // another range or a fixed value for the chosen expansion.
  for (int s = 19; s <= 50; ++s) r.xl[static_cast<std::size_t>(s - 1)] = u(rng);
  r.xl[18] = 0.8f;
  if (e == MF::Expansion::Quad) {
    r.Radial = {0, 3, 0, 0, 0, 0};
    // These slots are redrawn over -180..180, and slot 29 (xl[28]) is then fixed at 8.
    for (int s : {22, 24, 26, 28}) r.xl[static_cast<std::size_t>(s - 1)] = p(rng);
    r.xl[28] = 8.0f;
  } else if (e == MF::Expansion::Hxap) {
    r.Radial = {0, 4, 0, 0, 0, 0};
    // As for Quad but with two more redrawn slots, so the fixed value moves from slot 29 to slot
    // 33 (xl[32]).
    for (int s : {22, 24, 26, 28, 30, 32}) r.xl[static_cast<std::size_t>(s - 1)] = p(rng);
    r.xl[32] = 12.0f;
  } else {
    r.Radial = {4, 2, 2, 4, 4, 4};
    // The offset of 4 keeps these slots between 3 and 5, so they are never zero or negative.
    for (int s : {20, 22, 26, 32, 40, 50}) r.xl[static_cast<std::size_t>(s - 1)] = 4.0f + u(rng);
  }
  return r;
}

using Timings = std::vector<std::pair<std::string, double>>;

// The scattering vectors and their s^2 of the form-factor terms, dumped.
struct Term_Inputs {
  std::vector<Run_Model::Vec3> q;
  std::vector<float> s2;
};

// s2 is drawn on its own and not computed from q: s lies in 0.02..0.8, so s2 runs from 0.0004 to
// 0.64 whatever the length of the vector.
Term_Inputs term_inputs(int n_calls, std::mt19937& rng, std::ofstream& dump) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f), st(0.02f, 0.8f);
  Term_Inputs in;
  in.q.resize(static_cast<std::size_t>(n_calls));
  in.s2.resize(static_cast<std::size_t>(n_calls));
  for (int i = 0; i < n_calls; ++i) {
    // Braced initialisers are evaluated left to right, which fixes the order of the three draws;
    // as function arguments their order would be unspecified.
    in.q[static_cast<std::size_t>(i)] = {u(rng), u(rng), u(rng)};
    const float s = st(rng);
    in.s2[static_cast<std::size_t>(i)] = s * s;
  }
  // The count comes first so that a reader knows how many "s2 qx qy qz" lines follow.
  dump << n_calls << "\n";
  for (int i = 0; i < n_calls; ++i) dump << in.s2[static_cast<std::size_t>(i)] << " " << in.q[static_cast<std::size_t>(i)][0] << " " << in.q[static_cast<std::size_t>(i)][1] << " " << in.q[static_cast<std::size_t>(i)][2] << "\n";
  return in;
}

void dump_record(std::ofstream& dump, const char* name, const MF::Form_Factor_Record& r) {
  dump << name;
  for (int k : r.Radial) dump << " " << k;
  for (int s = 19; s <= 50; ++s) dump << " " << r.xl[static_cast<std::size_t>(s - 1)];
  dump << "\n";
}

// One call per scattering vector: value and summed derivatives into single.
double time_single_calls(const MF::Form_Factor_Record& r, const Term_Inputs& in, std::vector<float>& single) {
  const int n_calls = static_cast<int>(in.q.size());
  // single holds three floats per vector: the two values at 3i and 3i + 1, and the derivative sum
  // at 3i + 2. Vector 2, for example, fills entries 6, 7 and 8.
  return best_of(3, [&] {
    float d_re[64], d_im[64];
    for (int i = 0; i < n_calls; ++i) {
      const auto I = static_cast<std::size_t>(i);
      MF::Multipolar_Form_Factor(r, in.s2[I], in.q[I], single[3 * I], single[3 * I + 1], d_re, d_im);
      float s = 0.0f;
      // Entries 18 to 49 belong to slots 19 to 50, the ones that record fills. Summing them uses
      // every derivative and leaves one number per vector to compare.
      for (int k = 18; k < 50; ++k) s += d_re[k] + d_im[k];
      single[3 * I + 2] = s;
    }
  });
}

// All vectors at once, in blocks that stay in the cache.
double time_batched_calls(const MF::Form_Factor_Record& r, const Term_Inputs& in, std::vector<float>& fr,
                          std::vector<float>& fi, std::vector<float>& dsum) {
  const int n_calls = static_cast<int>(in.q.size());
  const std::size_t block = 256;
  // Each derivative array holds 64 x 256 floats, 64 KiB, and is reused by every block, so a
  // block's derivatives must be summed before the next block is evaluated.
  std::vector<float> d_re(64 * block), d_im(d_re.size());
  return best_of(3, [&] {
    // Prepared inside the timed function, so its cost is counted once per repeat and shared by all
    // the vectors.
    const MF::Prepared_Form_Factor p = MF::Prepare_Form_Factor(r, true);
    for (std::size_t b0 = 0; b0 < static_cast<std::size_t>(n_calls); b0 += block) {
      // The last block may be short: 20,000 vectors make 78 blocks of 256 and one of 32.
      const std::size_t nb = std::min(block, static_cast<std::size_t>(n_calls) - b0);
      MF::Evaluate_Form_Factors(p, std::span<const float>(in.s2).subspan(b0, nb), std::span<const Run_Model::Vec3>(in.q).subspan(b0, nb),
                                fr.data() + b0, fi.data() + b0, d_re.data(), d_im.data());
      for (std::size_t i = 0; i < nb; ++i) {
        float s = 0.0f;
        // The derivatives lie in rows of 64 per vector, so entry k of the block's vector i is at
        // 64 * i + k.
        for (std::size_t k = 18; k < 50; ++k) s += d_re[64 * i + k] + d_im[64 * i + k];
        dsum[b0 + i] = s;
      }
    }
  });
}

// The batch against the expansion built per call (no weights kept), untimed:
// the largest difference.
double batch_vs_expansion(const MF::Form_Factor_Record& r, const Term_Inputs& in, const std::vector<float>& fr,
                          const std::vector<float>& fi, const std::vector<float>& dsum, std::vector<float>& single) {
  const int n_calls = static_cast<int>(in.q.size());
  double diff = 0.0;
  for (int i = 0; i < n_calls; ++i) {
    const auto I = static_cast<std::size_t>(i);
    float e_re[64], e_im[64];
    // Overwrites what the timed single calls left in single; from here on it holds the reference
    // values.
    MF::Evaluate_Expansion(MF::Expand_Form_Factor(r, in.s2[I], true, true), in.q[I], single[3 * I], single[3 * I + 1], e_re, e_im);
    float es = 0.0f;
    for (int k = 18; k < 50; ++k) es += e_re[k] + e_im[k];
    single[3 * I + 2] = es;
    // The two values are compared by absolute difference. The derivative sum is compared relative
    // to its size, but never divided by less than 1: 50.001 against 50 counts as 0.00002, while
    // 0.501 against 0.5 counts as 0.001.
    diff = std::max({diff, std::abs(static_cast<double>(fr[I]) - single[3 * I]), std::abs(static_cast<double>(fi[I]) - single[3 * I + 1]),
                     std::abs(static_cast<double>(dsum[I]) - single[3 * I + 2]) / std::max(1.0f, std::abs(single[3 * I + 2]))});
  }
  return diff;
}

// The QUAD, HXAP and MULT terms: per call, batched, and the batch checked.
void time_terms(const Term_Inputs& in, std::mt19937& rng, std::ofstream& dump, Timings& times) {
  const int n_calls = static_cast<int>(in.q.size());
  std::vector<std::pair<const char*, MF::Expansion>> types{{"QUAD", MF::Expansion::Quad}, {"HXAP", MF::Expansion::Hxap}, {"MULT", MF::Expansion::Mult}};
  for (const auto& [name, e] : types) {
    // Drawn in the order of the types list, so reordering that list changes the records as well as
    // the output.
    const MF::Form_Factor_Record r = record(e, rng);
    dump_record(dump, name, r);
    std::vector<float> fr(n_calls), fi(n_calls), dsum(n_calls), single(3 * static_cast<std::size_t>(n_calls));
    const double t1 = time_single_calls(r, in, single);
    const double t = time_batched_calls(r, in, fr, fi, dsum);
    const double diff = batch_vs_expansion(r, in, fr, fi, dsum, single);
    // The dumped results are those of the batch, not of the single calls.
    for (int i = 0; i < n_calls; ++i) dump << fr[static_cast<std::size_t>(i)] << " " << fi[static_cast<std::size_t>(i)] << " " << dsum[static_cast<std::size_t>(i)] << "\n";
    times.push_back({std::string(name) + "_deriv_ns_per_call", 1e9 * t / n_calls});
    times.push_back({std::string(name) + "_single_ns_per_call", 1e9 * t1 / n_calls});
    // This entry is a difference, not a time, though it is printed in the same list.
    times.push_back({std::string(name) + "_batch_vs_single", diff});
  }
}

// The model of the flipping ratio: one phase of P4/mmm, 8 QUAD atoms at
// random sites with their codes, the operators and the metric, dumped.
void flipping_model(Run_Model::Control_File_Model& m, SK::Multipolar_Phase& mp, std::mt19937& rng, std::ofstream& dump) {
  // The counts are set before Size_Records, and references into the model are taken only after it.
  m.Npatt = 1, m.Nph = 1;
  Run_Model::Size_Records(m);
  auto& ph = m.Phase(1);
  ph.Jbt = 10, ph.Nat = 8;
  // Sin2_Of computes s^2 from the same constants, so the cell here and that function must change
  // together.
  TELK_Crystal_Metrics::Set_Crystal_Cell({Bench_Multipolar::kCell_A, Bench_Multipolar::kCell_A, Bench_Multipolar::kCell_C},
                                         {90.0f, 90.0f, 90.0f}, ph.Cell_Rec);
  TELK_Crystallographic_Symmetry::Set_SpaceGroup("P 4/m m m", ph.SpG);
  auto& pp = m.In_Pattern(1, 1);
  pp.Slots.Par(1) = 1.0f, pp.Slots.Num(1) = 0;
  m.Polarp = m.Polarm = 1.0f;
  mp.Phase = 1, mp.Pattern = 1;
  // All eight atoms share this record and differ only in position, so it is dumped once, followed
  // by one line of coordinates per atom.
  const MF::Form_Factor_Record base = record(MF::Expansion::Quad, rng);
  std::uniform_real_distribution<float> x01(0.0f, 1.0f);
  dump_record(dump, "ATOMS", base);
  for (int j = 1; j <= 8; ++j) {
    auto r = base;
    r.Atom = j;
    // Only the three coordinates are dumped; the fixed 0.3 and 1.0 are not in the file, so its
    // reader has to know them.
    r.xl[0] = x01(rng), r.xl[1] = x01(rng), r.xl[2] = x01(rng), r.xl[3] = 0.3f, r.xl[4] = 1.0f;
    mp.Rec.push_back(r);
    mp.b.push_back({1.03f, 0.0f});
    mp.Kind.push_back(2);
    auto& a = m.Atom(j);
    // Slot 19 gets parameter 1 and slot 29 parameter 11, the same for every atom, so eight atoms
    // refine eleven shared parameters. The derivative vector of time_flipping_ratio has to have
    // that length.
    for (int s = 19; s <= 29; ++s) a.Slots.Num(s) = s - 18, a.Slots.Code(s) = 1.0f;
    dump << r.xl[0] << " " << r.xl[1] << " " << r.xl[2] << "\n";
  }
  for (const auto& op : ph.SpG.SymOp) mp.Rot.push_back(op.Rot), mp.Tr.push_back(op.Tr);
  const auto& oc = ph.Cell_Rec.Orth_Cr_cel;
  // B is the transpose of Orth_Cr_cel.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) mp.B[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = oc[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
  // Once per cycle, as Prepare_Multipolar_Phase does (not timed).
  SK::Prepare_Site_Weights(mp);
}

std::vector<Run_Model::Reflection_Row> random_reflections(int n_refl, std::mt19937& rng) {
  std::vector<Run_Model::Reflection_Row> rows(n_refl);
  std::uniform_int_distribution<int> hi(-4, 4), li(-6, 6);
  for (auto& row : rows) {
    // Draws again until the indices are not 000, for which s^2 would be zero. The same reflection
    // may still occur more than once.
    do row.H_Eff = {static_cast<float>(hi(rng)), static_cast<float>(hi(rng)), static_cast<float>(li(rng))};
    while (row.H_Eff[0] == 0 && row.H_Eff[1] == 0 && row.H_Eff[2] == 0);
    row.GAM = 0.9f, row.ICOD = 1;
  }
  return rows;
}

// The flipping ratio of 500 reflections, value and with derivatives.
void time_flipping_ratio(std::mt19937& rng, std::ofstream& dump, Timings& times, Run_Model::Control_File_Model& m) {
  SK::Multipolar_Phase mp;
  flipping_model(m, mp, rng, dump);
  const int n_refl = 500;
  std::vector<Run_Model::Reflection_Row> rows = random_reflections(n_refl, rng);
  std::vector<float> R(n_refl);
  // The empty last argument asks for no derivatives. R is kept from this pass only.
  const double tv = best_of(3, [&] {
    for (int i = 0; i < n_refl; ++i) R[static_cast<std::size_t>(i)] = SK::Sf_Multipolar_Magnetic(m, mp, rows[static_cast<std::size_t>(i)], Bench_Multipolar::Sin2_Of(rows[static_cast<std::size_t>(i)]), {}).R;
  });
  std::vector<float> deriv(11);
  const double td = best_of(3, [&] {
    for (int i = 0; i < n_refl; ++i) {
      // Cleared before each reflection, so no sums carry over from the one before; the clearing is
      // part of the time measured.
      std::fill(deriv.begin(), deriv.end(), 0.0f);
      SK::Sf_Multipolar_Magnetic(m, mp, rows[static_cast<std::size_t>(i)], Bench_Multipolar::Sin2_Of(rows[static_cast<std::size_t>(i)]), deriv);
    }
  });
  dump << "REFL " << n_refl << "\n";
  for (int i = 0; i < n_refl; ++i) {
    const auto& r = rows[static_cast<std::size_t>(i)];
    dump << r.H_Eff[0] << " " << r.H_Eff[1] << " " << r.H_Eff[2] << " " << R[static_cast<std::size_t>(i)] << " " << r.ASFA << " " << r.BSFA << "\n";
  }
  times.push_back({"flipping_ratio_value_ns", 1e9 * tv / n_refl});
  times.push_back({"flipping_ratio_deriv_ns", 1e9 * td / n_refl});
}

// The spin-density synthesis of 3,000 unique reflections on 64^3.
void time_spin_density(const Run_Model::Control_File_Model& m, std::ofstream& dump, Timings& times) {
  // Needs the space group and cell that flipping_model puts into phase 1, so time_flipping_ratio
  // has to run first.
  const auto& ph = m.Phase(1);
  std::vector<std::array<int, 3>> hs;
  std::vector<std::complex<float>> F;
  Bench_Multipolar::Spin_Coefficients(3000, hs, F);
  Spin_Density_Map::Spin_Density d;
  d.N = {64, 64, 64};
  const double tm = best_of(3, [&] { Spin_Density_Map::Synthesise(hs, F, ph.SpG.SymOp, ph.Cell_Rec.Cell_Vol, d); });
  dump << "MAP " << hs.size() << " " << ph.Cell_Rec.Cell_Vol << "\n";
  for (std::size_t j = 0; j < hs.size(); ++j) dump << hs[j][0] << " " << hs[j][1] << " " << hs[j][2] << " " << F[j].real() << " " << F[j].imag() << "\n";
  dump << "RHO\n";
  // Only a sample of the map is dumped, each value with its index. A step of 997 shares no factor
  // with 64, so the samples do not stay on one grid line; 64^3 points give 263 of them.
  for (std::size_t i = 0; i < d.Rho.size(); i += 997) dump << i << " " << d.Rho[i] << "\n";
  times.push_back({"spin_density_map_ns", 1e9 * tm});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ofstream dump(argv[1]);
  // Nine significant digits are enough to recover a float exactly from its text.
  dump.precision(9);
  // One generator with a fixed seed feeds all the inputs in turn, so the order of the calls below
  // is part of the data. The standard distributions may differ between libraries, which is why the
  // inputs are dumped and not just the seed.
  std::mt19937 rng(5);
  Timings times;
  const Term_Inputs in = term_inputs(20000, rng, dump);
  time_terms(in, rng, dump, times);
  Run_Model::Control_File_Model m;
  time_flipping_ratio(rng, dump, times, m);
  time_spin_density(m, dump, times);
  for (const auto& [k, v] : times) std::printf("%s %.3g\n", k.c_str(), v);
  return 0;
}
