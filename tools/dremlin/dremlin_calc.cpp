// The calculation: the atoms (as entered, or a randomly distorted
// supercell), the unique reflections, their structure factors, the profile,
// and the two output files.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <random>
#include <sstream>
#include <thread>

#include "lib/maths/general/math_general.h"
#include "lib/maths/messages/messages.h"
#include "lib/maths/profiles/profile_functions.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/refinement/structure_factors/structure_factors.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/dremlin/dremlin_core.h"

namespace Dremlin {

namespace {

namespace fio = fortran_io;
namespace sf = TELK_Structure_Factors;
namespace ru = TELK_Reflections_Utilities;
using TELK_Atoms::Vec3;

// Computes a powder diffraction pattern from the atoms, cell and conditions held in Program_State.
// Calculate_Pattern prepares working_atoms and the reflection list, sets the scattering factors,
// fills in the structure factors, sums the peak profiles and writes the pattern and listing files.
// That order matters, since each stage reads what the previous one left in the state. A supercell
// run replaces the symmetric atoms by an explicit list in P 1 with a larger cell, and the later
// stages then use that group and volume. Any failure goes through fail, which sets the status and
// ends the run.
constexpr double kDeg = 57.29577951308232;
// The most memory a calculation may take before it is refused.
constexpr double kMemoryLimit = 4.0 * 1024 * 1024 * 1024;

void fail(Program_State& S, const std::string& message) {
  TELK_Messages::Error_Message(message);
  S.status = 1;
}

// The unique reflections up to stlmax, the list grown until it holds them all
// (the size estimate can fall short of the count).
void unique_reflections(const TELK_Crystal_Metrics::Cell_Type& cell, const TELK_Crystallographic_Symmetry::Space_Group_Type& g,
                        float stlmax, int mult, ru::Reflection_List_Type& list) {
  // The floor of 16 also keeps the doubling below working when the estimate is 0.
  int cap = std::max(ru::Get_MaxNumRef(stlmax, cell.Cell_Vol, 0.0f, mult), 16);
  for (;;) {
    ru::Hkl_Uni_Refllist(cell, g, true, 0.0f, stlmax, "s", cap, list);
    // A full list may have been cut short, so only a count strictly below the capacity is
    // accepted: 16 found with room for 16 leads to another pass with 32.
    if (list.NRef < cap) return;
    cap *= 2;
  }
}

// Reflections of a cell of volume v up to stlmax, counted as Get_MaxNumRef does, in 64 bits.
double reflections_estimate(float stlmax, double v, int mult) {
  // 4.18879 is 4*pi/3 and the 8 turns sin(theta)/lambda into 1/d, which is twice as large. That
  // sphere times the cell volume counts lattice points, here doubled and raised by 5 percent. For
  // stlmax 0.5, volume 1000 and mult 1 the result is about 8797.
  return 2.0 * 8.0 * 1.05 * double(stlmax) * stlmax * stlmax * 4.18879020478639 * v / std::max(mult, 1);
}

std::uint64_t clock_seed() {
  return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

std::string index_text(int i, int width) { return fio::write_I(i, width, width); }

// F^2 of every reflection, in threads over blocks of reflections: each
// reflection's value is computed alone, so the result is the same for any
// number of threads.
void structure_factors(Program_State& S, const TELK_Crystallographic_Symmetry::Space_Group_Type& g, char rad) {
  auto& R = S.reflections;
  sf::SF_Error = false;
  const int n = R.NRef;
  // Each call writes only the reflections of its own range, and the ranges do not overlap, so the
  // threads need no lock for the results.
  auto work = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      platform::busy_point();
      auto& r = R.Ref[i];
      float f2 = 0.0f;
      std::complex<float> fc;
      sf::Calc_Reflection_StrFactor('P', rad, r.H, r.S * r.S, S.working_atoms, g, f2, {}, &fc);
      // A slightly negative F^2 would turn the square root into NaN, which would then spread
      // through the profile.
      r.Fc = std::sqrt(std::max(f2, 0.0f));
      r.F_Real = fc.real();
      r.F_Imag = fc.imag();
      r.Phase = TELK_Math_General::Atan2d_sp(fc.imag(), fc.real());
    }
  };
  // The product is formed in 64 bits because reflections times atoms can exceed an int.
  const long long load = static_cast<long long>(n) * std::max(S.working_atoms.Natoms, 1);
  // A setting of 0 means automatic: the hardware count, at most 8. hardware_concurrency may return
  // 0, hence the inner max.
  int threads = S.threads > 0 ? S.threads
                              : static_cast<int>(std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), 8u));
  // Small automatic jobs stay on one thread; an explicit thread count is respected whatever the
  // load.
  if (load < 200000 && S.threads == 0) threads = 1;
  // There are never more threads than reflections, and an empty list still gives 1, which then
  // runs over nothing.
  threads = std::max(1, std::min(threads, n));
  if (threads == 1) return work(0, n);
  std::vector<std::thread> pool;
  // Rounded up so that the blocks cover everything. With 5 reflections and 4 threads the block is
  // 2 and the ranges are 0-2, 2-4, 4-5 and an empty 5-5; the min calls keep the last ones inside
  // the list.
  const int block = (n + threads - 1) / threads;
  // the first block on this thread, which serves the window meanwhile
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, std::min(n, t * block), std::min(n, (t + 1) * block));
  work(0, std::min(n, block));
  // The workers use locals of this function by reference, so all of them must end before it
  // returns.
  for (auto& t : pool) t.join();
}

// Unit-cell content and the supercell (steps A1-A8).  False after a message.
bool supercell_atoms(Program_State& S) {
  const auto& spg = S.space_group;
  const auto& N = S.supercell;
  TELK_Crystal_Metrics::Set_Crystal_Cell({N[0] * S.cell.Cell_Len[0], N[1] * S.cell.Cell_Len[1], N[2] * S.cell.Cell_Len[2]},
                                         S.cell.Cell_Ang, S.supercell_cell);
  // This tolerance is global to the maths library and applies to the orbits and reflections made
  // below. Each way out of this function has to restore the default.
  TELK_Math_General::Set_Epsg(0.0011f);
  Cell_Content c;
  const int M = std::max(spg.General_Multip, 1);
  std::vector<Vec3> orb(M);
  for (int j = 0; j < S.atoms.Natoms; ++j) {
    const auto& a = S.atoms.Atoms[j];
    int mult = 0;
    TELK_Crystallographic_Symmetry::Get_Orbit(a.Coord, spg, mult, orb);
    const int m = std::min(TELK_Crystallographic_Symmetry::Get_Multip_Pos(a.Coord, spg), mult);
    for (int k = 0; k < m; ++k) {
      c.position.push_back(orb[k]);
      c.biso.push_back(a.Biso);
      c.symbol.push_back(a.Chem_Symbol);
      // Turns an occupancy that includes the site's share of the general multiplicity into one per
      // explicit atom. With M = 8, a site of multiplicity 4 and Occ 0.5, each atom gets 8 * 0.5 /
      // 4 = 1.
      c.occupancy.push_back(M * a.Occ / std::max(TELK_Crystallographic_Symmetry::Get_Multip_Pos(orb[k], spg), 1));
    }
  }
  TELK_Crystallographic_Symmetry::Set_SpaceGroup("P 1", S.p1_group);
  const long long cells = 1LL * N[0] * N[1] * N[2];
  const long long natoms = cells * static_cast<long long>(c.position.size());
  const double nref = reflections_estimate(S.conditions.Stlmax, S.supercell_cell.Cell_Vol, 1);
  const double bytes = Supercell_Memory(natoms, static_cast<long long>(nref));
  // Checked before the large lists are allocated. The limits on the counts also keep the later
  // conversions to int in range.
  if (bytes > kMemoryLimit || natoms > 100'000'000 || nref > 1e9) {
    TELK_Math_General::Set_Epsg_Default();
    std::ostringstream m;
    m << "The supercell is too large: " << natoms << " atoms and about " << static_cast<long long>(nref)
      << " reflections need about " << static_cast<long long>(bytes / (1024.0 * 1024.0)) << " MB (at most "
      << static_cast<long long>(kMemoryLimit / (1024.0 * 1024.0)) << " MB)";
    fail(S, m.str());
    return false;
  }
  // The seed used is kept even when it came from the clock, so the same distortion can be
  // generated again.
  S.last_seed = S.seed ? *S.seed : clock_seed();
  // Half the box side as a fraction of each subcell axis: a side of 0.2 on an axis of 5 gives
  // 0.02, so atoms move by up to 0.02 either way.
  const Vec3 half{0.5f * S.random_distortion / S.cell.Cell_Len[0], 0.5f * S.random_distortion / S.cell.Cell_Len[1],
                  0.5f * S.random_distortion / S.cell.Cell_Len[2]};
  Generate_Supercell_Atoms(c, N, half, S.last_seed, S.working_atoms);
  unique_reflections(S.supercell_cell, S.p1_group, S.conditions.Stlmax, 1, S.reflections);
  TELK_Math_General::Set_Epsg_Default();
  return true;
}

void write_pattern(const Program_State& S, std::ostream& o) {
  const auto& P = S.pattern;
  o << text::strip(P.title) << "!\n";
  o << fio::format("(3F10.4)", {double(S.conditions.Thmin), double(S.conditions.Step), double(S.conditions.Thmax)}) << "\n";
  std::string line;
  for (int i = 0; i < P.npts; ++i) {
    // The background is added only while writing; the stored intensities stay without it.
    fio::append_F(line, double(P.y[i]) + S.conditions.Bkg, 16, 4);
    // Eight values go on a line and the last line may be shorter: 10 points give lines of 8 and 2.
    if ((i + 1) % 8 == 0 || i + 1 == P.npts) {
      o << line << "\n";
      line.clear();
    }
  }
}

}  // namespace

double Supercell_Memory(long long atoms, long long reflections) {
  // The constants allow for memory beyond the records themselves, such as text held outside them.
  return double(atoms) * (sizeof(TELK_Atoms::Atom_Type) + 64.0) + double(reflections) * (sizeof(ru::Reflection_Type) + 32.0);
}

// Fills the list cell by cell, the third index running fastest, with the whole cell content in
// each. The total must fit an int, which supercell_atoms checks first. The loop order is part of
// the result: another order would give other displacements for the same seed.
void Generate_Supercell_Atoms(const Cell_Content& c, const std::array<int, 3>& n, const Vec3& half_box, std::uint64_t seed,
                              TELK_Atoms::Atom_List_Type& out) {
  const long long total = 1LL * n[0] * n[1] * n[2] * static_cast<long long>(c.position.size());
  TELK_Atoms::Allocate_Atom_List(static_cast<int>(total), out);
  std::mt19937_64 rng(seed);
  // Keeps the top 53 bits, the precision of a double, and scales them to 0 .. 1. The standard
  // distributions may differ between libraries, whereas this conversion gives the same sequence
  // for a seed.
  auto uniform = [&rng]() { return static_cast<float>(static_cast<double>(rng() >> 11) * 0x1.0p-53); };
  // The three indices are written without a separator, so they share one width wide enough for the
  // largest. 100 cells need indices up to 99 and keep width 2; 101 cells need 3.
  int width = 2;
  for (int d : n)
    while (d - 1 >= static_cast<int>(std::pow(10, width))) ++width;
  long long at = 0;
  for (int i = 0; i < n[0]; ++i)
    for (int j = 0; j < n[1]; ++j)
      for (int k = 0; k < n[2]; ++k)
        for (std::size_t p = 0; p < c.position.size(); ++p) {
          // Separate declarators are evaluated in order, which fixes which draw goes to which
          // axis.
          const float u1 = uniform(), u2 = uniform(), u3 = uniform();
          const Vec3 d{(2 * u1 - 1) * half_box[0], (2 * u2 - 1) * half_box[1], (2 * u3 - 1) * half_box[2]};
          auto& a = out.Atoms[at++];
          const std::string sym = text::strip(c.symbol[p]);
          a.Label = sym + "_" + index_text(i, width) + index_text(j, width) + index_text(k, width);
          a.Chem_Symbol = c.symbol[p];
          a.Sfac_Symbol = c.symbol[p];
          // Converts subcell fractions to supercell fractions. With position 0.25, cell 1 of 2 and
          // shift 0.01 the result is (0.25 + 1 + 0.01) / 2 = 0.63.
          a.Coord = {(c.position[p][0] + i + d[0]) / n[0], (c.position[p][1] + j + d[1]) / n[1],
                     (c.position[p][2] + k + d[2]) / n[2]};
          a.Occ = c.occupancy[p];
          a.Biso = c.biso[p];
        }
  out.Natoms = static_cast<int>(total);
}

void Calc_Profile(const Pattern_Conditions& C, const ru::Reflection_List_Type& R, TELK_Pattern_Files::Diffraction_Pattern& P) {
  P = TELK_Pattern_Files::Diffraction_Pattern{};
  // The 1 counts both ends of the range and the 0.02 absorbs rounding before truncation: 10 to 12
  // in steps of 0.05 gives 41 points even if the quotient comes out as 39.9999.
  const int npts = static_cast<int>((C.Thmax - C.Thmin) / C.Step + 1.02f);
  TELK_Pattern_Files::Allocate_Diffraction_Pattern(P, npts);
  P.npts = npts;
  P.title = text::strip(C.Title) + " " +
            fio::format("(A,F7.4,2F7.1)", {std::string(" => lambda,Ls,Gs: "), double(C.Lambda), double(C.Ls), double(C.Gs)});
  if (P.title.size() > 180) P.title.resize(180);
  P.x_min = C.Thmin;
  P.x_max = C.Thmax;
  P.step = C.Step;
  // Each angle is computed from its index, so rounding errors do not build up along the pattern.
  for (int i = 0; i < npts; ++i) P.x[i] = C.Thmin + i * C.Step;
  // Size broadening in degrees, squared because Gaussian widths add as squares; the division by
  // cos^2 follows per reflection. Lambda 1.5 and Gs 1000 give 0.0859 degrees, squared 0.0074.
  const float gs = static_cast<float>(std::pow(C.Lambda * kDeg / C.Gs, 2.0));
  const float ls = static_cast<float>(C.Lambda * kDeg / C.Ls);
  const std::span<const float> x(P.x.data(), npts);
  for (int r = 0; r < R.NRef; ++r) {
    platform::busy_point();
    const auto& ref = R.Ref[r];
    const float s = ref.S * C.Lambda;
    // s is sin(theta), so c is its cosine and t its tangent; fabs keeps the root real if s
    // slightly exceeds 1.
    const float c = std::sqrt(std::fabs(1.0f - s * s));
    const float t = s / c;
    const float tth = 2.0f * TELK_Math_General::Asind_sp(s);
    // U, V and W form a quadratic in tan(theta) that a negative V can push below 0, so the sum is
    // clamped before the root.
    const float HG = std::sqrt(std::max((C.U * t + C.V) * t + C.W + gs / (c * c), 0.0f));
    const float HL = ls / c + C.X * t;
    float par[2];
    TELK_Profile_Functions::Tch_Fwhm_Eta(HG, HL, par[0], par[1]);
    const long long n = fio::nint(10.0 * par[1]);
    // The reach of a peak in units of its width par[0], growing with the mixing value par[1]
    // because Lorentzian tails fall off slowly. A mixing of 0.3 gives n = 3 and 45 widths, so a
    // width of 0.1 reaches 4.5 degrees each way.
    const float f = n <= 2 ? 25.0f : n <= 5 ? 45.0f : n <= 7 ? 60.0f : 90.0f;
    const int first = std::max(TELK_Math_General::Locate_R(x, npts, tth - f * par[0]), 1);
    const int last = std::min(TELK_Math_General::Locate_R(x, npts, tth + f * par[0]), npts);
    // Lorentz factor only: no polarisation, for X-rays as for neutrons.
    const float I = ref.Mult * C.Scalef * ref.Fc * ref.Fc * 0.5f / (c * s * s);
    // first and last count from 1, hence j - 1. Contributions are added, so overlapping peaks sum.
    for (int j = first; j <= last; ++j) P.y[j - 1] += I * TELK_Profile_Functions::Pseudo_Voigt_Point(P.x[j - 1] - tth, par);
  }
}

bool Write_Pattern_File(const Program_State& S, std::string& error) {
  return platform::replace_file(S.output_file, [&](std::ostream& o) {
    write_pattern(S, o);
    return true;
  }, &error);
}

bool Write_Listing(const Program_State& S, std::string& error) {
  const auto& C = S.conditions;
  return platform::replace_file(Listing_Name(S), [&](std::ostream& o) {
    o << "\n\n";
    o << "              ------ PROGRAM: POWDER PATTERN CALCULATION  ------\n";
    o << "                     ---- Version 0.1 April-2009----\n";
    o << "    ***********************************************************************\n";
    o << "    * Calculates powder diffraction patterns from a *.TKR or a *.CIF file *\n";
    o << "    ***********************************************************************\n";
    o << std::string(28, ' ') << "(April-2009)\n\n";
    TELK_Crystal_Metrics::Write_Crystal_Cell(S.cell, o);
    TELK_Crystallographic_Symmetry::Write_SpaceGroup(S.space_group, &o);
    if (S.supercell_flag) {
      // The fractions printed below are half the side over each axis, the same half box that the
      // generator receives.
      const float h = 0.5f * S.random_distortion;
      o << "\n -- SUPERCELL Calculations, atoms randomly generated around ideal positions\n";
      o << " -- The Effective Space Group after atom ramdomization is 'P 1' \n";
      o << fio::format("(A,F8.4)", {std::string(" -- Box side for atom generation in angstroms: "), double(S.random_distortion)}) << "\n";
      o << fio::format("(A,I3,2(A,I3))", {std::string("    Habrinel : "), (long long)S.supercell[0], std::string(" x "),
                                          (long long)S.supercell[1], std::string(" x "), (long long)S.supercell[2]})
        << "\n";
      o << fio::format("(A,3F9.5)", {std::string("    Fractional (Subcell) Box Values for atom generation: "),
                                     double(h / S.cell.Cell_Len[0]), double(h / S.cell.Cell_Len[1]), double(h / S.cell.Cell_Len[2])})
        << "\n";
      TELK_Crystal_Metrics::Write_Crystal_Cell(S.supercell_cell, o);
      o << "\n    THE LIST OF RAMDOMLY GENERATED ATOMS IS GIVEN BELOW .... \n";
    }
    TELK_Atoms::Write_Atom_List(S.working_atoms, 0, &o);
    o << " \n \n";
    o << "\n" << (C.Job != 0 ? " => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN" : " => CALCULATION OF X-RAY POWDER DIFFRACTION PATTERN ") << "\n";
    o << fio::format("(A,4F10.5)", {std::string(" => Resolution parameters UVWX: "), double(C.U), double(C.V), double(C.W), double(C.X)}) << "\n";
    o << fio::format("(A,F10.5)", {std::string(" => Lambda: "), double(C.Lambda)}) << "\n";
    o << fio::format("(A,F10.5,A)", {std::string(" => Background level: "), double(C.Bkg), std::string(" counts")}) << "\n";
    o << fio::format("(A,2F10.2)", {std::string(" => Lorentzian and Gaussian sizes: "), double(C.Ls), double(C.Gs)}) << "\n";
    o << fio::format("(A,3F10.5)", {std::string(" => 2Theta range and step: "), double(C.Thmin), double(C.Step), double(C.Thmax)}) << "\n";
    o << fio::format("(A,3F10.5)", {std::string(" => Maximum sin(Theta)/Lambda (for generating reflections): "), double(C.Stlmax)}) << "\n";
    if (S.reflection_list_flag) sf::Write_Structure_Factors(o, S.reflections, std::string(C.Job == 1 ? "NUC" : "XRA"));
    return true;
  }, &error);
}

void Fill_Structure_Factors(Program_State& S) {
  // The supercell list already holds every atom, so applying the original operators would count
  // them again.
  structure_factors(S, S.supercell_flag ? S.p1_group : S.space_group, S.conditions.Job == 1 ? 'N' : 'X');
}

void Calculate_Pattern(Program_State& S) {
  S.status = 0;
  if (S.atoms.Natoms <= 0) return fail(S, "No atoms was defined!");
  if (const auto problem = Condition_Problem(S)) return fail(S, *problem);
  if (text::strip(S.output_file).empty()) S.output_file = S.code + "_dremlin.dat";
  if (S.supercell_flag) {
    if (!supercell_atoms(S)) return;
  } else {
    int st = 0;
    TELK_Atoms::Allocate_Atom_List(S.atoms.Natoms, S.working_atoms, &st);
    if (st != 0) return fail(S, "Error allocating the atom list");
    S.working_atoms = S.atoms;
    // Symmetry lowers the first estimate of the list size; unique_reflections enlarges it if that
    // proves too small.
    unique_reflections(S.cell, S.space_group, S.conditions.Stlmax, 2 * std::max(S.space_group.Num_Ops, 1), S.reflections);
  }
  sf::SF_Error = false;
  if (S.conditions.Job == 1)
    sf::Set_Scattering_Factors(S.working_atoms, std::string("NUC"));
  else
    sf::Set_Scattering_Factors(S.working_atoms, std::string("XRA"), S.conditions.Lambda);
  if (sf::SF_Error) return fail(S, sf::SF_Error_Mess);
  Fill_Structure_Factors(S);
  if (sf::SF_Error) return fail(S, sf::SF_Error_Mess);
  // Replaces any earlier scale with 1 over the volume of the cell actually computed, and has to be
  // set before the profile reads it.
  S.conditions.Scalef = 1.0f / (S.supercell_flag ? S.supercell_cell.Cell_Vol : S.cell.Cell_Vol);
  Calc_Profile(S.conditions, S.reflections, S.pattern);
  for (int i = 0; i < S.pattern.npts; ++i) {
    const double v = double(S.pattern.y[i]) + S.conditions.Bkg;
    // The negated comparisons also catch NaN, for which every comparison is false. F16.4 leaves 11
    // places before the point: 1e11 needs 12 digits, and -1e10 needs 11 plus a sign.
    if (!(v < 1e11) || !(v > -1e10)) {
      std::ostringstream m;
      m << "The intensity " << v << " at 2theta " << S.pattern.x[i]
        << " does not fit the pattern file's field F16.4: lower the scale of the structure or raise the sizes";
      return fail(S, m.str());
    }
  }
  std::string error;
  if (!Write_Pattern_File(S, error)) return fail(S, "Cannot write the pattern file " + S.output_file + ": " + error);
  // The pattern file is already written at this point, so a failure here leaves it in place while
  // the status reports the error.
  if (!Write_Listing(S, error)) return fail(S, "Cannot write the listing " + Listing_Name(S) + ": " + error);
}

}  // namespace Dremlin
