// Times Sf_Magnetic_Fourier on one phase: 16 magnetic atoms, the 48
// operators of m-3m with identity moment matrices, k = (1/2, 0, 0), 5,000
// reflections; value only and with the 48 moment derivatives.  Writes the
// configuration and the F^2 of every reflection to the file named by the
// first argument (for compare.py), then one line per timing:
//   value_ns_per_term <ns per reflection x atom x operator>
//   deriv_ns_per_term <...>
// and "threads <n> identical <0|1>" for the value pass split over threads.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/kernels/magnetic_kernels.h"

namespace {

using Run_Model::Control_File_Model;
namespace SK = Structure_Kernels;

// With the 48 operators these give 5,000 x 16 x 48 = 3,840,000 terms per pass.
constexpr int n_atoms = 16, n_refl = 5000;

void build(Control_File_Model& m) {
  m.Npatt = 1, m.Nph = 1, m.Cry = 0;
  // Size_Records gets nothing but the model, so the counts of patterns and phases are set before
  // it, and the phase is fetched after it.
  Run_Model::Size_Records(m);
  auto& ph = m.Phase(1);
  ph.Jbt = 1, ph.Isy = 1, ph.Cen = 1, ph.MagMat = 1, ph.Nvk = 1, ph.Nat = n_atoms, ph.Fac_SF = 1.0f;
  ph.K_Equiv_Flag = "N";
  ph.Kvec = {{0.5f, 0.0f, 0.0f}};
  ph.SpG.Lattice_Symbol = "P";
  TELK_Crystal_Metrics::Set_Crystal_Cell({7.1f, 7.1f, 7.1f}, {90.0f, 90.0f, 90.0f}, ph.Cell_Rec);
  // Adds the operators in pairs 1, -1, 2, -2 up to 24, -24, which makes Nsym 48.
  for (int i = 1; i <= 24; ++i)
    for (int s : {1, -1}) {
      ph.Op_Rot.push_back(s * i);
      ph.Op_Tr.push_back({0.0f, 0.0f, 0.0f});
      Run_Model::Operator_Matrices om;
      // Both members of a pair store the same number: i = 5 gives 5 for s = 1, and -1 x 5 x -1 = 5
      // for s = -1.
      om.Mag_Rot[0] = s * i * (s < 0 ? -1 : 1);  // axial: det R R, the proper rotation
      ph.Op_Matrices.push_back(om);
    }
  ph.Nsym = static_cast<int>(ph.Op_Rot.size());
  ph.Phase_Atoms_Refined = true;
  // The seed fixes the generator's sequence, but the standard leaves the distributions' algorithm
  // open, so the atoms may differ between standard libraries. The output file therefore carries
  // the values used.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f), mom(-3.0f, 3.0f);
  m.atoms.resize(n_atoms);
  TELK_Scattering_Chemical_Tables::Set_Magnetic_Form_Info();
  const auto& j0 = TELK_Scattering_Chemical_Tables::Mag_Form_J0;
  m.Scattering.Pattern.resize(1);
  m.Scattering.Atom.assign(1, std::vector<std::array<int, 2>>(n_atoms, {0, 1}));
  Run_Model::Species_Form sp;
  for (const auto& e : j0)
    if (e.Code.rfind("MFE3", 0) == 0)
      for (int k = 0; k < 7; ++k) sp.Form_Coef[static_cast<std::size_t>(k)] = e.Coeffs[static_cast<std::size_t>(k)];
  m.Scattering.Pattern[0].Species = {sp};
  m.Scattering.Pattern[0].Nspe = 1;
  int num = 0;
  for (int j = 1; j <= n_atoms; ++j) {
    auto& a = m.Atom(j);
    a.N_type = 1, a.Mag = 1, a.Vek = 0, a.Atom_Lab = "Fe" + std::to_string(j), a.Atom_Typ = "MFE3";
    for (int s = 1; s <= 3; ++s) a.Slots.Par(s) = u(rng);
    a.Slots.Par(4) = 0.3f, a.Slots.Par(5) = 1.0f;
    for (int s = 6; s <= 11; ++s) a.Slots.Par(s) = mom(rng);
    // Numbers run on across the atoms: 1 to 3 for the first, 46 to 48 for the sixteenth. Slots 9
    // to 11 get a moment but no number.
    for (int s = 6; s <= 8; ++s) a.Slots.Num(s) = ++num, a.Slots.Code(s) = 1.0f;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Control_File_Model m;
  build(m);
  const auto& ph = m.Phase(1);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> hi(-6, 6);
  std::vector<std::array<float, 3>> H(n_refl);
  std::vector<float> s2(n_refl);
  for (int r = 0; r < n_refl; ++r) {
    std::array<float, 3> h{};
    do {
      // The half comes from k = (1/2, 0, 0), so h[0] runs from -5.5 to 6.5 while the others are
      // integers from -6 to 6.
      h = {hi(rng) + 0.5f, static_cast<float>(hi(rng)), static_cast<float>(hi(rng))};
    } while (h[0] == 0.0f && h[1] == 0.0f && h[2] == 0.0f);
    H[static_cast<std::size_t>(r)] = h;
    const float a = ph.Cell_Rec.Cell_Len[0];
    // This is (sin theta / lambda)^2 = |h|^2 / (4 a^2), which holds only for the cubic cell set in
    // build. For h = (0.5, 0, 0) and a = 7.1 it is 0.25 / 201.64 = 0.00124.
    s2[static_cast<std::size_t>(r)] = (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / (4.0f * a * a);
  }
  // Converted once before the timings and shared by all the calls, so its cost is in neither
  // figure.
  const SK::Moment_Record mom = SK::Convert_Moments(m, 1);
  std::vector<float> F2(n_refl);
  // Writes only the rows from "from" up to but not including "to", which lets the threads below
  // share one output vector.
  auto value_pass = [&](int from, int to, std::vector<float>& out) {
    for (int r = from; r < to; ++r)
      out[static_cast<std::size_t>(r)] = SK::Sf_Magnetic_Fourier(m, 1, 1, 1, H[static_cast<std::size_t>(r)],
                                                                 s2[static_cast<std::size_t>(r)], mom, false, nullptr, {});
  };
  const double terms = static_cast<double>(n_refl) * n_atoms * ph.Nsym;
  // The fastest of the repeats counts, as interruptions by other work can only lengthen a pass.
  double best = 1e30;
  for (int rep = 0; rep < 5; ++rep) {
    const auto t0 = std::chrono::steady_clock::now();
    value_pass(0, n_refl, F2);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  // One place for each number given out in build, 16 atoms x 3; a change of n_atoms has to be
  // carried over here.
  std::vector<float> d(48);
  double best_d = 1e30;
  for (int rep = 0; rep < 3; ++rep) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < n_refl; ++r) {
      std::fill(d.begin(), d.end(), 0.0f);
      SK::Sf_Magnetic_Fourier(m, 1, 1, 1, H[static_cast<std::size_t>(r)], s2[static_cast<std::size_t>(r)], mom, false,
                              nullptr, d);
    }
    best_d = std::min(best_d, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  // Rows split over threads give the same bits (each row on its own).
  const int nt = 4;
  std::vector<float> F2t(n_refl);
  std::vector<std::thread> pool;
  // Multiplying before dividing makes neighbouring ranges meet and the last one end at n_refl: 0,
  // 1250, 2500, 3750, 5000. std::ref is needed because std::thread copies its arguments.
  for (int t = 0; t < nt; ++t) pool.emplace_back(value_pass, t * n_refl / nt, (t + 1) * n_refl / nt, std::ref(F2t));
  for (auto& t : pool) t.join();
  const bool same = F2t == F2;
  if (argc > 1) {
    std::ofstream o(argv[1]);
    // Nine significant digits are enough to read a float back exactly.
    o.precision(9);
    o << ph.Cell_Rec.Cell_Len[0] << '\n';
    for (int j = 1; j <= n_atoms; ++j) {
      const auto& sl = m.Atom(j).Slots;
      for (int s : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) o << sl.Par(s) << ' ';
      o << '\n';
    }
    const auto& f = m.Scattering.Pattern[0].Species[0].Form_Coef;
    for (int k = 0; k < 7; ++k) o << f[static_cast<std::size_t>(k)] << ' ';
    o << '\n';
    // One line per reflection, three indices and F^2, after the cell length, the 16 atom lines and
    // the line of form coefficients; a reader depends on this order.
    for (int r = 0; r < n_refl; ++r)
      o << H[static_cast<std::size_t>(r)][0] << ' ' << H[static_cast<std::size_t>(r)][1] << ' '
        << H[static_cast<std::size_t>(r)][2] << ' ' << F2[static_cast<std::size_t>(r)] << '\n';
  }
  // Seconds to nanoseconds per term: a best pass of 0.0384 s would print 10.000.
  std::printf("value_ns_per_term %.3f\n", 1e9 * best / terms);
  std::printf("deriv_ns_per_term %.3f\n", 1e9 * best_d / terms);
  std::printf("threads %d identical %d\n", nt, same ? 1 : 0);
  return same ? 0 : 1;
}
