// Bond-valence sums with the distortion report and global instability
// indices, and the bond-valence costs.
#include <cmath>
#include <ostream>

#include "lib/crystal/bond_valence/bond_valence.h"
#include "lib/crystal/bond_valence/bond_valence_detail.h"
#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Bond_Valence {

namespace fio = fortran_io;
using fio::Value;
using TELK_Geometry_Calc::Coordination_Info;

// The error follows from the derivative of s, whose size is s / b0. Example: d0 1.70, b0 0.37, d
// 2.07 and sd 0.01 give s = exp(-1) = 0.368 and ss = 0.0099.
void Bond_Valence(float d0, float b0, float d, float sd, float& s, float& ss) {
  s = std::exp((d0 - d) / b0);
  ss = s * sd / b0;
}

namespace {

void put(std::ostream* out, std::string_view fmt, const std::vector<Value>& v) {
  // A null stream drops the line, so callers can pass an absent listing or summary without testing
  // it.
  if (out) *out << fio::format(fmt, v) << '\n';
}

std::string dashes() { return "  ------------------------------------------------"; }

// Atoms, species and cell content that the sums and costs divide by; false with the error set.
bool check_list(const BV_Atom_List_Type& A) {
  if (A.Num_Atoms <= 0) {
    detail::set_error(" The bond-valence atom list is empty: no instability index");
    return false;
  }
  for (int i = 0; i < A.Num_Atoms; ++i) {
    const Atom_Type& a = A.Atoms[static_cast<std::size_t>(i)];
    // pair_of subtracts 1 from these indices to address the radii and pair tables, so a value
    // outside 1 to Num_Species must stop here.
    if (Species_Index(a) < 1 || Species_Index(a) > A.Num_Species) {
      detail::set_error(" The Atom " + text::rtrim(a.Label) + " has no species: build the species table first");
      return false;
    }
  }
  if (A.N_Atoms_UCell == 0.0f) {
    detail::set_error(" The number of atoms in the unit cell (N_Atoms_UCell) is zero: no instability index");
    return false;
  }
  // pair_tables_hold sets its own error text, so nothing is added here.
  if (!detail::pair_tables_hold(Pair_BV_d0, A.Num_Species) || !detail::pair_tables_hold(Pair_BV_b, A.Num_Species))
    return false;
  if (Coordination_Info.Coord_Count.size() < static_cast<std::size_t>(A.Num_Atoms)) {
    detail::set_error(" The coordination record does not hold the atoms of the bond-valence list");
    return false;
  }
  return true;
}

// Both species numbers are 1-based; users subtract 1 to address the pair tables.
struct Pair_Info {
  int p = 0;      // species of the centre
  int pk = 0;     // species of the neighbour
  float R = 0.0f; // sum of radii
};

// Takes 0-based atom indices and needs a list that has passed check_list, because it does no range
// checks itself.
Pair_Info pair_of(const BV_Atom_List_Type& A, int i, int k) {
  Pair_Info q;
  q.p = Species_Index(A.Atoms[static_cast<std::size_t>(i)]);
  q.pk = Species_Index(A.Atoms[static_cast<std::size_t>(k)]);
  q.R = A.Species_Radius[static_cast<std::size_t>(q.p - 1)] + A.Species_Radius[static_cast<std::size_t>(q.pk - 1)];
  return q;
}

// The sums of the indices over the atoms counted (an atom without a counted
// ligand has no sum and adds no term).
struct Global_Sums {
  // r1sq is the plain sum of squared deviations. r1w, devw and wr1sq hold the absolute, percentage
  // and squared deviations, each weighted by multiplicity times occupancy; cell_atoms is the sum
  // of those weights.
  float r1sq = 0.0f, r1w = 0.0f, devw = 0.0f, wr1sq = 0.0f;
  int atoms = 0;
  float cell_atoms = 0.0f;
};

// Step 6 for one atom: the listing block and the summary line; adds to the
// global sums.  False for an atom without a counted ligand.
bool report_atom(const BV_Atom_List_Type& A, int i, float F, std::ostream* Lun, std::ostream* sum, Global_Sums& g) {
  const Atom_Type& at = A.Atoms[static_cast<std::size_t>(i)];
  const std::string L = text::fit(at.Label, 20);
  const float o = BV_Occ(at);
  // The sigma is printed as an integer in units of the last decimal shown: 0.012 appears as (12).
  put(Lun, "(/,/,A,/,A,A4,A,F6.3,A,I3,A,/,A,/)",
      {"    -------------------------------------------------------------------",
       " => Bond-valence and coordination of atom: ", L, " occupancy: ", o, "(",
       (long long)(BV_Occ_Sigma(at) * 1000.0f + 0.5f), ")",
       "    -------------------------------------------------------------------"});
  const auto& ci = Coordination_Info;
  const int nc = ci.Coord_Count[static_cast<std::size_t>(i)];
  int N = 0, pl = 0;
  float sd_sum = 0.0f, d2_sum = 0.0f, sd2_sum = 0.0f, eff = 0.0f, bvs = 0.0f, v2_sum = 0.0f, sv2_sum = 0.0f;
  for (int n = 0; n < nc; ++n) {
    // Neighbour numbers are stored 1-based; an entry that points outside the atom list is skipped.
    const int k = ci.Neighbour_Atom[static_cast<std::size_t>(i)][static_cast<std::size_t>(n)] - 1;
    if (k < 0 || k >= A.Num_Atoms) continue;
    const Atom_Type& ak = A.Atoms[static_cast<std::size_t>(k)];
    // Only neighbours of opposite charge form bonds here; contacts of equal sign add nothing to
    // the sum.
    if (detail::same_sign(at.Charge, ak.Charge)) continue;
    const float d = ci.Neighbour_Dist[static_cast<std::size_t>(i)][static_cast<std::size_t>(n)];
    const float sd = ci.Neighbour_Dist_Sigma[static_cast<std::size_t>(i)][static_cast<std::size_t>(n)];
    const Pair_Info q = pair_of(A, i, k);
    // With radii that sum to 2.0 and a factor of 1.2, ligands up to 2.4 are counted.
    if (d > q.R * F) continue;
    const float d0 = Pair_BV_d0(q.p - 1, q.pk - 1), b = Pair_BV_b(q.p - 1, q.pk - 1), ok = BV_Occ(ak);
    // The valence is scaled by the neighbour's occupancy: a bond of 0.5 to a half-occupied site
    // adds 0.25. The centre's own occupancy enters later, through the weight w.
    const float s = std::exp((d0 - d) / b), v = ok * s, sv = ok * s * sd / b;
    ++N;
    sd_sum += d;
    d2_sum += d * d;
    sd2_sum += sd * sd;
    eff += ok;
    bvs += v;
    v2_sum += v * v;
    sv2_sum += sv * sv;
    // Holds the species of the last counted ligand. The predicted distance below uses it alone, so
    // that value has meaning only when all ligands are of one species, as write_notes tells the
    // reader.
    pl = q.pk;
    put(Lun, "(A,A4,A,A4,A,F8.4,A,I4,A,F6.3,A,I3,A)",
        {" (", L, ")-(", text::fit(ak.Label, 20), ") :", d, "(", fio::nint(sd * 10000.0f), ")  ", v, "(", fio::nint(sv * 1000.0f),
         ")"});
  }
  // Must come before the averages, which divide by N and by the summed ligand occupancy.
  if (N == 0) {
    if (Lun) {
      *Lun << fio::write_list({" => Warning!! atom: " + text::fit(L, 20) + " is non-coordinated"}) << '\n';
      *Lun << fio::write_list({std::string("    Increase the tolerance factor for ionic radii")}) << '\n';
    }
    // no statistics and no summary row
    return false;
  }
  const int p = Species_Index(at);
  const float fN = static_cast<float>(N);
  const float d_avg = sd_sum / fN;
  // Sigma of the mean distance, in units of the fourth decimal. Four ligands with sigma 0.002 give
  // sqrt(4 * 0.002^2) / 4 = 0.001, printed as (10).
  const long long sa = (long long)(std::sqrt(sd2_sum) / fN * 10000.0f + 0.5f);
  // Relative variance of the distances times 10000. Distances 1.9 and 2.1 have mean 2.0 and mean
  // square 4.01, so D = (4.01 / 4 - 1) * 10000 = 25; equal distances give 0.
  const float D = ((d2_sum / fN) / (d_avg * d_avg) - 1.0f) * 10000.0f;
  const long long sb = (long long)(std::sqrt(sv2_sum) * 1000.0f + 0.5f);
  // A charge of 2 with a sum of 1.9 gives r1 = -0.1 and dev = 5 %. The charge is a divisor, so it
  // must not be zero; Set_Species_Table refuses charges that round to zero.
  const float q = at.Charge, V = std::abs(q), r1 = bvs - V, dev = std::abs(r1 / q) * 100.0f;
  // The variance of the bond valences can come out slightly negative by rounding when they are all
  // equal; the absolute value keeps the square root defined.
  const float r2 = std::sqrt(std::abs(v2_sum / fN - (bvs / fN) * (bvs / fN)));
  const float S = V / eff;
  // Solves s = exp((d0 - d) / b) for d at the ideal valence per ligand. With V 2 and eff 6, S is
  // 0.333, and d0 1.70 with b 0.37 gives 1.70 + 0.37 * 1.099 = 2.106.
  const float d_p = Pair_BV_d0(p - 1, pl - 1) - Pair_BV_b(p - 1, pl - 1) * std::log(V / eff);
  // The site's contribution to the cell content, the same product that set_occupancies sums into
  // N_Atoms_UCell.
  const float w = static_cast<float>(at.Mult) * BV_Occ(at);
  g.r1sq += r1 * r1;
  g.r1w += std::abs(r1) * w;
  g.devw += dev * w;
  g.wr1sq += w * r1 * r1;
  ++g.atoms;
  g.cell_atoms += w;
  put(Lun, "(/,A,I5,A,F5.2,A,A4)",
      {" Coordination number: ", (long long)N, "      Eff.Coor. number: ", eff, "  for atom: ", L});
  put(Lun, "(A,F8.4,A,I4,A,F8.3,A)", {" Average distance  :", d_avg, "(", sa, ")  Distortion:  ", D, " xE-04"});
  put(Lun, "(A,F8.4,A,F6.3)", {" Predicted distance:", d_p, "        Single bond-valence S=", S});
  put(Lun, "(A,F8.3,/,A,F8.3,A,I3,A)",
      {"                                      Valence: ", q, "                                         Sums: ", bvs,
       "(", sb, ")"});
  put(Lun, "(A,2F8.3,/,A)",
      {" Deviation from the Valence Sum Rule (r1,%dev):", r1, dev, " {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} "});
  put(Lun, "(A,F8.3,/,A)", {" Deviation from the Equal Valence Rule    (r2):", r2, " {r2=<sij-<sij>>rms}"});
  // The summary row depends on the listing too: without Lun the summary file gets its header and
  // indices but no atom rows.
  if (Lun && sum)
    put(sum, "(4X,A4,4X,F6.2,F8.4,A,I4,A,F14.3,2F12.3,A,I3,A)", {L, eff, d_avg, "(", sa, ")", D, q, bvs, "(", sb, ")"});
  return true;
}

void write_indices(std::ostream* out, const Global_Sums& g, const BV_Atom_List_Type& A) {
  // Indices of no counted atom would read as a perfect structure.
  if (g.atoms == 0 || !(g.cell_atoms > 0.0f)) {
    put(out, "(A)", {" => No Global Instability Index: no atom has a ligand of opposite charge within the radius limit"});
    return;
  }
  // Non-coordinated atoms add no term but still count in both divisors.
  const float U = A.N_Atoms_UCell;
  // The old index treats every atom of the list alike, whatever its multiplicity or occupancy.
  const float gii_old = std::sqrt(g.r1sq / static_cast<float>(A.Num_Atoms)) * 100.0f;
  // Example: one site of weight 4 that deviates by 0.1, in a cell of 8 atoms, gives GII(a) = 0.4 *
  // 100 / 8 = 5 and GII(c) = sqrt(0.04 / 8) * 100 = 7.07.
  const float gii_a = g.r1w * 100.0f / U, gii_b = g.devw / U, gii_c = std::sqrt(g.wr1sq / U) * 100.0f;
  put(out, "(A,F7.2,A)",
      {" =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =", gii_old, " /100"});
  put(out, "(A,F7.2,A)",
      {" =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =", gii_a, " /100"});
  put(out, "(A,F7.2,A)",
      {" =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =", gii_b, " %"});
  put(out, "(A,F7.2,A)",
      {" =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}=", gii_c, " /100"});
}

void write_notes(std::ostream* Lun) {
  put(Lun, "(/,6(A,/))",
      {" => Lines concerning predicted average distances and single",
       "    bond-valence values, as well as the deviations from the",
       "    Equal Valence Rule,  apply only to those central atoms",
       "    having N coordination-atoms of the same chemical species. ",
       "    (The term 'single bond-valence' refers to the valence value",
       "    of a single bond for a regular polyhedron, so S=Valence/N)"});
  put(Lun, "(/,4(A,/))",
      {" => The Old Global Instability Index (GII) is calculated with the atoms of the asymetric unit (Num_Atoms).",
       "    The normalized GII(a,b,c) below are calculated using the sum over asymmetric unit but multiplying ",
       "    differences by the multiplicity of the site. N_Atoms_UCell is the total number of atoms in the ",
       "    conventional unit cell. In all cases the result of the different expressions is multiplied by 100.0"});
}

}  // namespace

namespace detail {

bool pair_tables_hold(const Matrix<float>& table, int n) {
  // The sums read a table as (centre, neighbour), and the centre may be a cation or an anion. Both
  // orders of a pair are therefore addressed, and rows and columns must each cover all n species.
  if (table.rows() >= n && table.cols() >= n && Pair_Ref.rows() >= n) return true;
  set_error(" The species-pair parameter tables are not built for this atom list");
  return false;
}

std::string reference_text(int code) {
  // A code outside 0 to 35 gives an empty text instead of reading past the reference array.
  return code >= 0 && code < 36 ? text::rtrim(BV_References[static_cast<std::size_t>(code)]) : std::string();
}

// i and a are 1-based species numbers, with a already offset by the number of cations.
void write_radius_line(const BV_Atom_List_Type& A, int i, int a, std::ostream* out) {
  put(out, "(2(A,A,A,F6.3,A),/)",
      {"   Cation (Eff. radius): ", A.Species_Name[static_cast<std::size_t>(i - 1)], "(",
       A.Species_Radius[static_cast<std::size_t>(i - 1)], ")   ", "   Anion  (Eff. radius): ",
       A.Species_Name[static_cast<std::size_t>(a - 1)], "(", A.Species_Radius[static_cast<std::size_t>(a - 1)], ")"});
}

void write_bvs_pair_lines(const BV_Atom_List_Type& A, std::ostream* out) {
  for (int i = 1; i <= A.Num_Cations; ++i)
    for (int j = 1; j <= A.Num_Anions; ++j) {
      // Anions follow the cations in the species list: with two cations, the first anion is
      // species 3.
      const int a = A.Num_Cations + j;
      put(out, "(2(A,I3,A,A4),2(A,F6.3),A)",
          {"   Type", (long long)i, ": ", A.Species_Name[static_cast<std::size_t>(i - 1)], " with type", (long long)a,
           ": ", A.Species_Name[static_cast<std::size_t>(a - 1)], " d0=", Pair_BV_d0(i - 1, a - 1), "    B0=",
           Pair_BV_b(i - 1, a - 1), "   => Reference: " + reference_text(Pair_Ref(i - 1, a - 1))});
      write_radius_line(A, i, a, out);
    }
}

}  // namespace detail

void Calc_BVS(const BV_Atom_List_Type& A, std::ostream* Lun, const std::optional<int>& N_Given,
              const std::vector<std::string>& Given_Lines, const std::optional<std::string>& File_Code) {
  // Clears any earlier error, so after the call the flag speaks for this run alone.
  Init_Err_BondValence();
  if (!check_list(A)) return;
  const float F = detail::radius_factor(A);
  put(Lun, "(/,A)", {dashes()});
  put(Lun, "(A)", {"  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}"});
  put(Lun, "(A,/)", {dashes()});
  put(Lun, "(A,/,A,/)",
      {" Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}",
       N_Given ? "   (read from external conditions)" : "   (data read from internal table)"});
  // Given pairs must be in place before the parameters are listed and the sums taken. check_list
  // has already run, so the pair tables must exist even when all parameters come from Given_Lines.
  if (N_Given) Set_Given_BVS_Pairs(A, *N_Given, Given_Lines);
  detail::write_bvs_pair_lines(A, Lun);

  // A File_Code of "abc" gives "abc_sum.bvs"; an existing file of that name is replaced.
  const std::string path = File_Code ? text::rtrim(*File_Code) + "_sum.bvs" : "summary.bvs";
  int lun = 0;
  TELK_String_Utilities::Get_LogUnit(lun);
  std::string msg;
  std::ostream* sum = nullptr;
  if (fio::open_unit(lun, path, fio::UnitMode::Replace, &msg)) sum = fio::unit_stream(lun);
  // Not fatal: the error is set, sum stays null, and the listing is still written in full.
  if (!sum) detail::set_error(" The summary file " + path + " cannot be created: " + msg);
  put(sum, "(A)", {"  "});
  put(sum, "(A)", {"Subroutine Calc_BVS (bond-valence module, version: March-2005)"});
  put(sum, "(A)", {File_Code ? "  Title: Summary of Bond-Valence calculations for file: " + text::rtrim(*File_Code) + ".tkr"
                             : "  Title: Summary of Bond-Valence calculations "});
  put(sum, "(A)", {"   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)"});

  Global_Sums g;
  // The return value is not needed, because an atom without ligands leaves g unchanged.
  for (int i = 0; i < A.Num_Atoms; ++i) report_atom(A, i, F, Lun, sum, g);
  write_notes(Lun);
  write_indices(Lun, g, A);
  write_indices(sum, g, A);
  // A failed close is reported too, since the summary may then be incomplete on disk.
  if (sum && !fio::close_unit(lun, &msg)) detail::set_error(" The summary file " + path + " was not written: " + msg);
}

namespace {

// Bond-valence sum and effective coordination of atom i by the bond rule;
// equal-sign neighbours go to the callback.
template <class EqualSign>
void atom_sums(const BV_Atom_List_Type& A, int i, double F, float& bvs, float& eff, EqualSign&& equal_sign) {
  const auto& ci = Coordination_Info;
  const Atom_Type& at = A.Atoms[static_cast<std::size_t>(i)];
  const auto& nb = ci.Neighbour_Atom[static_cast<std::size_t>(i)];
  const auto& dist = ci.Neighbour_Dist[static_cast<std::size_t>(i)];
  const int nc = ci.Coord_Count[static_cast<std::size_t>(i)];
  bvs = 0.0f;
  eff = 0.0f;
  for (int n = 0; n < nc; ++n) {
    const int k = nb[static_cast<std::size_t>(n)] - 1;
    if (k < 0 || k >= A.Num_Atoms) continue;
    const Atom_Type& ak = A.Atoms[static_cast<std::size_t>(k)];
    const Pair_Info q = pair_of(A, i, k);
    const float d = dist[static_cast<std::size_t>(n)];
    if (detail::same_sign(at.Charge, ak.Charge)) {
      // Equal-sign neighbours are passed on at any recorded distance; the radius limit applies
      // only to bonds.
      equal_sign(ak, q.R, d);
    } else if (static_cast<double>(d) <= static_cast<double>(q.R) * F) {
      const float ok = BV_Occ(ak);
      bvs += ok * std::exp((Pair_BV_d0(q.p - 1, q.pk - 1) - d) / Pair_BV_b(q.p - 1, q.pk - 1));
      eff += ok;
    }
  }
}

double cost_factor(const BV_Atom_List_Type& A) {
  double t = static_cast<double>(A.Radii_Tol) * 0.01;
  // Same rule as radius_factor, in double precision: a tolerance of 25 gives 1.25, and one of 0.1
  // % or less gives 1.2.
  if (t <= 0.001) t = 0.2;
  return 1.0 + t;
}

}  // namespace

void BVS_Cost(BV_Atom_List_Type& A, float& Cost, float* Repulsion, bool RMS) {
  // The results are zeroed before the check, so a refused list returns a cost of 0, the same value
  // as a perfect structure. Callers must look at the error flag to tell them apart.
  Cost = 0.0f;
  if (Repulsion) *Repulsion = 0.0f;
  if (!check_list(A)) return;
  const double F = cost_factor(A);
  float S1 = 0.0f, S2 = 0.0f, rep = 0.0f;
  for (int i = 0; i < A.Num_Atoms; ++i) {
    Atom_Type& at = A.Atoms[static_cast<std::size_t>(i)];
    // Such an atom is skipped as a centre and keeps its old Free_Var[2], but it still acts as a
    // neighbour in the sums of the others. It also stays in the divisor N_Atoms_UCell.
    if (at.Free_Var[4] > 0.01f) continue;
    float bvs = 0.0f, eff = 0.0f;
    // The argument reaches 1 when the distance falls to 0.8 of the radius sum. No occupancy or
    // multiplicity weight is applied, and a pair recorded from both ends counts twice.
    atom_sums(A, i, F, bvs, eff, [&](const Atom_Type&, float R, float d) { rep += detail::pow18(0.8f * R / d); });
    // Leaves the effective coordination number in the atom, which is why the list is not const.
    at.Free_Var[2] = eff;
    const float r1 = bvs - std::abs(at.Charge), w = static_cast<float>(at.Mult) * BV_Occ(at);
    S1 += std::abs(r1) * w;
    S2 += r1 * r1 * w;
  }
  if (Repulsion) *Repulsion = rep;
  // With N_Atoms_UCell 8, a weighted sum S1 of 0.4 gives a cost of 5. The RMS form weighs large
  // deviations more heavily and matches GII(c), the plain form GII(a).
  Cost = RMS ? std::sqrt(S2 / A.N_Atoms_UCell) * 100.0f : S1 * 100.0f / A.N_Atoms_UCell;
}

// Unlike BVS_Cost this takes every atom as a centre, without looking at Free_Var[4].
void BVS_Coulomb_Cost(BV_Atom_List_Type& A, float& Cost, float& Coulomb) {
  Cost = 0.0f;
  Coulomb = 0.0f;
  if (!check_list(A)) return;
  const double F = cost_factor(A);
  float S1 = 0.0f, coul = 0.0f;
  for (int i = 0; i < A.Num_Atoms; ++i) {
    Atom_Type& at = A.Atoms[static_cast<std::size_t>(i)];
    float bvs = 0.0f, eff = 0.0f;
    atom_sums(A, i, F, bvs, eff, [&](const Atom_Type& ak, float R, float d) {
      // Only equal-sign pairs arrive here, so the charge term is positive: charges 2 and 2 at
      // distance 4 add 1.0. Attraction between opposite charges is not part of Coulomb, and no
      // unit constant is applied.
      coul += at.Charge * ak.Charge / d + detail::pow18(R / d);
    });
    at.Free_Var[2] = eff;
    S1 += static_cast<float>(at.Mult) * BV_Occ(at) * std::abs(bvs - std::abs(at.Charge));
  }
  Coulomb = coul;
  Cost = S1 * 100.0f / A.N_Atoms_UCell;
}

}  // namespace TELK_Bond_Valence
