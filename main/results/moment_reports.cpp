// The magnetic half of the per-cycle report: the shifts of the domain
// populations and of the moment parameters, the moments of each atom with
// their deviations (axial and spherical models), the magnetisation per cell.
#include <cmath>

#include "lib/crystal/propagation_vectors/propagation_vectors.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/codes/refinement_codes.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/kernels/modes_kernel.h"
#include "main/results/cycle_report_blocks.h"

namespace Cycle_Report::detail {

namespace {

using Run_Model::Phase_Record;
using Vec3 = std::array<float, 3>;

// Degrees to radians. Cell angles and moment angles are kept in degrees, so every sine, cosine and
// angular derivative here needs it.
constexpr float deg = 0.017453292f;

// Cuts toward zero instead of rounding. It turns a sigma into units of the last printed digit, so
// 0.0129 scaled by 1000 prints as 12, not 13.
long long trunc_ll(double v) { return static_cast<long long>(std::trunc(v)); }

// Covariance of the refined slots of a moment (0 for a slot not refined).
struct Covariance {
  // Entry [i][j] pairs component i with component j of one moment. It starts at zero, which stands
  // for components that are not refined.
  std::array<std::array<float, 3>, 3> V{};
};

// Builds the block for the three consecutive slots from `first`: 6 for the real part of a moment,
// 9 for the imaginary part. Without the arrays of the last fit it returns zeros, so the deviations
// derived from it print as zero instead of failing.
Covariance covariance(const Report& r, const Run_Model::Atom_Record& a, int first) {
  Covariance c;
  const auto& st = r.s.Shifts;
  if (!st.arrays) return c;
  // A matrix supplied through st.rjac takes precedence over the one in the arrays. Either is read
  // row by row with stride st.ld.
  const float* rjac = st.rjac ? st.rjac : st.arrays->RJAC.data();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int ci = a.Slots.Num(first + i), cj = a.Slots.Num(first + j);
      // Parameter numbers count from 1. A number below 1 belongs to a slot that is not refined,
      // and one above NFIT has no row in the matrix, so both leave a zero.
      if (ci < 1 || cj < 1 || ci > st.NFIT || cj > st.NFIT) continue;
      // The multipliers carry a parameter's covariance over to the slots tied to it. Two slots
      // sharing a parameter of variance 0.04 with multipliers 1 and -0.5 get variances 0.04 and
      // 0.01 and a covariance of -0.02. For numbers 3 and 5 with a stride of 100 the entry read is
      // 2 * 100 + 4 = 204.
      c.V[i][j] = a.Slots.Code(first + i) * a.Slots.Code(first + j) *
                  rjac[static_cast<std::size_t>(ci - 1) * static_cast<std::size_t>(st.ld) + static_cast<std::size_t>(cj - 1)];
    }
  return c;
}

// The propagated variance g V g of a quantity with gradient g. Nothing here forces it to be
// positive, which is why the callers take its absolute value before the square root.
float quad(const Vec3& g, const Covariance& c) {
  float v = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) v += g[i] * g[j] * c.V[i][j];
  return v;
}

// Modulus of a moment given along the unit axis vectors, and its deviation:
// the gradient of |M| projected on the covariance (images of one atom are
// one moment, so one set of correlated parameters).
// `negative`, when given, tells whether the variance came out below zero (its
// absolute value is used).
std::pair<float, float> modulus(const Phase_Record& ph, const Vec3& q, const Covariance& c, bool* negative = nullptr) {
  const auto& cell = ph.Cell_Rec;
  const float ca = std::cos(cell.Cell_Ang[0] * deg), cb = std::cos(cell.Cell_Ang[1] * deg), cg = std::cos(cell.Cell_Ang[2] * deg);
  Vec3 u{}, mc{};
  // Cr_Orth_cel is applied to components divided by the cell lengths, so the moment, given along
  // unit axis vectors, is rescaled first. A zero cell length gives a zero component instead of a
  // division by zero.
  for (int i = 0; i < 3; ++i) u[i] = cell.Cell_Len[i] != 0.0f ? q[i] / cell.Cell_Len[i] : 0.0f;
  for (int i = 0; i < 3; ++i) mc[i] = cell.Cr_Orth_cel[i][0] * u[0] + cell.Cr_Orth_cel[i][1] * u[1] + cell.Cr_Orth_cel[i][2] * u[2];
  const float M = std::sqrt(mc[0] * mc[0] + mc[1] * mc[1] + mc[2] * mc[2]);
  // A vanishing moment has no defined gradient and would lead to a division by zero below.
  // `negative` is not written on this path, so the caller has to initialise it.
  if (M < 1e-12f) return {0.0f, 0.0f};
  // This is the gradient multiplied by M; the missing division is made in the return. With right
  // angles and q = (3, 4, 0), g is (3, 4, 0) and M is 5. Variances of 0.01 on both components give
  // var = 0.09 + 0.16 = 0.25, and the deviation is 0.5 / 5 = 0.1.
  const Vec3 g{q[0] + cg * q[1] + cb * q[2], cg * q[0] + q[1] + ca * q[2], cb * q[0] + ca * q[1] + q[2]};
  const float var = quad(g, c);
  if (negative) *negative = var < 0.0f;
  return {M, std::sqrt(std::fabs(var)) / M};
}

// Components along the unit axis vectors of a spherical moment, and their
// deviations.
std::pair<Vec3, Vec3> axis_components(const Phase_Record& ph, float M, float phi_d, float th_d, const Covariance& c) {
  const auto& cell = ph.Cell_Rec;
  const float phi = phi_d * deg, th = th_d * deg;
  // The Cartesian moment from its modulus and angles, with theta measured from z and phi from x in
  // the xy plane.
  const Vec3 mc{M * std::sin(th) * std::cos(phi), M * std::sin(th) * std::sin(phi), M * std::cos(th)};
  // The covariance of the angles refers to slots in degrees, so the derivatives with respect to
  // phi and theta carry the factor deg. Without it the deviations would come out about 57 times
  // too large.
  const Vec3 dphi{-deg * M * std::sin(th) * std::sin(phi), deg * M * std::sin(th) * std::cos(phi), 0.0f};
  const Vec3 dth{deg * M * std::cos(th) * std::cos(phi), deg * M * std::cos(th) * std::sin(phi), -deg * M * std::sin(th)};
  // Reverses the conversion made in modulus: Cartesian to cell components, then times the cell
  // length to return to unit axis vectors. It is linear, so the same function converts the moment
  // and its derivatives.
  auto conv = [&](const Vec3& v) {
    Vec3 o{};
    for (int k = 0; k < 3; ++k)
      o[k] = cell.Cell_Len[k] * (cell.Orth_Cr_cel[k][0] * v[0] + cell.Orth_Cr_cel[k][1] * v[1] + cell.Orth_Cr_cel[k][2] * v[2]);
    return o;
  };
  const Vec3 C = conv(mc), J2 = conv(dphi), J3 = conv(dth);
  Vec3 s{};
  for (int k = 0; k < 3; ++k) {
    // The components are proportional to M, so their derivative with respect to M is C / M. It is
    // set to zero for a vanishing moment to avoid the division.
    const Vec3 J{std::fabs(M) < 1e-12f ? 0.0f : C[k] / M, J2[k], J3[k]};
    // Only the deviation of each component is returned, not the correlations between components.
    // Callers that need a covariance afterwards build a diagonal one from these values.
    s[k] = std::sqrt(std::fabs(quad(J, c)));
  }
  return {C, s};
}

// cos alpha, cos beta, cos gamma of phase n as refined in the first pattern
// in use it contributes to (its own cell without one).
std::array<float, 3> cell_cosines(const Run_Model::Control_File_Model& m, int n) {
  std::array<float, 3> c{};
  const auto& own = m.Phase(n).Cell_Rec.Cell_Ang;
  // The phase's own angles are the starting values, and they stay in place when no pattern
  // qualifies or the first qualifying pattern has no usable cell.
  for (int i = 0; i < 3; ++i) c[static_cast<std::size_t>(i)] = std::cos(own[static_cast<std::size_t>(i)] * deg);
  for (int k = 1; k <= m.Pattern_Count(); ++k) {
    // Skips patterns that are switched off and those the phase does not contribute to. The first
    // one that passes settles the result, as both exits below leave the loop.
    if (m.Pattern(k).Pat_Flag == 0 || m.In_Pattern(n, k).Phase_Contrib == 0) continue;
    const auto& cell = m.In_Pattern(n, k).Phase_Cell;
    // Entries 3 to 5 of the pattern's cell are the angles. An angle that is not positive marks the
    // cell as unusable, and the search ends there without trying later patterns.
    if (cell[3] <= 0.0f) break;
    for (int i = 0; i < 3; ++i) c[static_cast<std::size_t>(i)] = std::cos(cell[static_cast<std::size_t>(3 + i)] * deg);
    break;
  }
  return c;
}

// The positions of the structural mode phase that the atoms of magnetic
// phase n follow: the first earlier phase of type +-6 whose name holds
// "magph" and that phase's own number (one digit and a blank below 10).
struct Position_Link {
  // Label and Pos run in parallel: entry b of one belongs to entry b of the other, so they must be
  // filled together.
  std::vector<std::string> Label;
  std::vector<std::array<float, 3>> Pos;
};

// Returns an empty link when no host phase is found, and follow_link then leaves the atoms where
// they are. Only phases before n are examined, and the first match wins.
Position_Link position_link(const Run_Model::Control_File_Model& m, int n) {
  Position_Link link;
  for (int h = 1; h < n; ++h) {
    const auto& host = m.Phase(h);
    if (std::abs(host.Jbt) != 6 || host.Modes.Vectors.empty()) continue;
    // For host phase 3 the key is "magph3 " with its blank, so a name holding "magph31" does not
    // match phase 3. From 10 on no blank is added.
    const std::string key = "magph" + std::to_string(h) + (h < 10 ? " " : "");
    if (text::fit(host.Phase_Name, 164).find(key) == std::string::npos) continue;
    const auto built = Structure_Kernels::Build_Mode_Positions(m, h);
    const int off = m.Atom_Offset(h);
    // Stops at the shorter of the atom count and the list of built positions, so a short list
    // cannot be read past its end.
    for (int j = 1; j <= host.Nat && j <= static_cast<int>(built.Pos.size()); ++j) {
      link.Label.push_back(text::fit(m.Atom(off + j).Atom_Lab, 6));
      link.Pos.push_back(built.Pos[static_cast<std::size_t>(j - 1)]);
    }
    break;
  }
  return link;
}

// An atom takes the position of the first like-named atom of the link.
void follow_link(const Position_Link& link, Run_Model::Atom_Record& at) {
  const std::string label = text::fit(at.Atom_Lab, 6);
  for (std::size_t b = 0; b < link.Label.size(); ++b) {
    if (link.Label[b] != label) continue;
    // Overwrites slots 1 to 3, the position, in the model itself. An atom whose label is not in
    // the link keeps its own position.
    for (int c = 0; c < 3; ++c) at.Slots.Par(1 + c) = link.Pos[b][static_cast<std::size_t>(c)];
    return;
  }
}

// The propagation-vector flag of an atom: clear without a vector, else set
// when its vector (a negative Vek naming the -k partner) is equivalent to
// -k; a set flag leaves out the imaginary part.
bool minus_k_flag(const Phase_Record& ph, const Run_Model::Atom_Record& at) {
  if (at.Vek == 0) return false;
  int k = std::abs(at.Vek);
  // Finds the vector meant by a negative Vek. With four vectors and the flag "Y" the partners fill
  // the second half, so -1 gives 2 + 1 = 3. Otherwise the partner directly follows its vector, and
  // -1 gives 2.
  if (at.Vek < 0) k = ph.K_Equiv_Flag == "Y" ? ph.Nvk / 2 + std::abs(at.Vek) : std::abs(at.Vek) + 1;
  // A vector number outside the list counts as a set flag, so the imaginary part is left out and
  // Kvec is not indexed out of range.
  if (k < 1 || k > static_cast<int>(ph.Kvec.size())) return true;
  // An empty lattice symbol is treated as a primitive lattice.
  const std::string latt = ph.SpG.Lattice_Symbol.empty() ? std::string("P") : ph.SpG.Lattice_Symbol;
  return TELK_Propagation_Vectors::K_Equiv_Minus_K(ph.Kvec[static_cast<std::size_t>(k - 1)], latt);
}

// Types 1, 5, 10 and 15 count with either sign, but type 6 only when negative, since +6 has no
// moments to report.
bool has_moments(const Phase_Record& ph) {
  const int a = std::abs(ph.Jbt);
  return a == 1 || a == 5 || a == 10 || a == 15 || ph.Jbt == -6;
}

// The domain populations of the phase's set: shifts and listing lines.
void domain_populations(Report& r, const Phase_Record& ph) {
  auto& m = r.m;
  // Dom_Set counts from 1, so set 1 is entry 0 of Mag_Domain_Set. Any value outside 1 to 3 means
  // there are no populations to shift or print.
  if (ph.Dom_Set < 1 || ph.Dom_Set > 3) return;
  auto& set = m.Mag_Domain_Set[static_cast<std::size_t>(ph.Dom_Set - 1)];
  if (set.N_Dom < 1) return;
  const bool pairs = set.Dom_Pairs != 0;
  const int nd = set.N_Dom;
  // All populations are shifted through the same slot 0 of r.shift and r.sigma, so each result has
  // to be copied out before the next call overwrites it.
  std::vector<std::array<float, 2>> d(static_cast<std::size_t>(nd)), s(static_cast<std::size_t>(nd));
  for (int j = 0; j < nd; ++j)
    for (int p = 0; p < 2; ++p) {
      float& v = set.Dom_Pop[static_cast<std::size_t>(j)][static_cast<std::size_t>(p)];
      const int k = set.Dom_Pop_Num[static_cast<std::size_t>(j)][static_cast<std::size_t>(p)];
      const float mult = set.Dom_Pop_Code[static_cast<std::size_t>(j)][static_cast<std::size_t>(p)];
      shift_value(r, v, k, mult, m.Relax[2], 0);
      d[static_cast<std::size_t>(j)][static_cast<std::size_t>(p)] = r.shift[0];
      // The deviation carries the sign of the multiplier.
      s[static_cast<std::size_t>(j)][static_cast<std::size_t>(p)] = mult < 0.0f ? -r.sigma[0] : r.sigma[0];
    }
  // The populations sum to one: the last is what the others leave.
  float sum = 0.0f;
  // Adds up what the closing population must complement. With pairs the second member of the last
  // domain is left out, so 0.2, 0.3 and 0.1 leave 0.4 for it. Without pairs the last domain is
  // included here and taken out again below: for 0.3, 0.5 and 0.4 the sum is 1.2, and the last
  // becomes 1 - (1.2 - 0.4) = 0.4 - 0.2 = 0.2.
  for (int j = 0; j < nd; ++j) {
    sum += set.Dom_Pop[static_cast<std::size_t>(j)][0];
    if (pairs && j + 1 < nd) sum += set.Dom_Pop[static_cast<std::size_t>(j)][1];
  }
  if (pairs)
    set.Dom_Pop[static_cast<std::size_t>(nd - 1)][1] = 1.0f - sum;
  else
    set.Dom_Pop[static_cast<std::size_t>(nd - 1)][0] = 1.0f - (sum - set.Dom_Pop[static_cast<std::size_t>(nd - 1)][0]);
  put(r.L, "(/,/,A,/)", {std::string(" ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): ")});
  put(r.S, "(/,/,A,/)", {std::string(" ==>  MAGNETIC DOMAIN POPULATIONS (value, sigma): ")});
  for (int j = 0; j < nd; ++j)
    for (int p = 0; p < (pairs ? 2 : 1); ++p) {
      const auto u = static_cast<std::size_t>(j), q = static_cast<std::size_t>(p);
      const std::string head = p == 0 ? "      Domain #" : " Chir-Domain #";
      put(r.L, "(A,I2,A,3F12.5)", {head, static_cast<long long>(j + 1), std::string(" Pop:"), static_cast<double>(set.Dom_Pop[u][q]),
                                   static_cast<double>(d[u][q]), static_cast<double>(s[u][q])});
    }
  put(r.L, "(A)", {std::string(" ")});
  for (int j = 0; j < nd; ++j)
    for (int p = 0; p < (pairs ? 2 : 1); ++p) {
      const auto u = static_cast<std::size_t>(j), q = static_cast<std::size_t>(p);
      const std::string head = p == 0 ? "      Domain #" : " Chir-Domain #";
      put(r.S, "(A,I2,A,2F12.5)", {head, static_cast<long long>(j + 1), std::string(" Pop:"), static_cast<double>(set.Dom_Pop[u][q]),
                                   static_cast<double>(s[u][q])});
    }
  put(r.S, "(A)", {std::string(" ")});
}

// The statistics of the phase's moment restraints, weighed against the
// weighted residual sum S2 of the patterns.
void moment_restraints(Report& r, const Phase_Record& ph) {
  const auto& st = ph.Mom_Stats;
  const double chi2 = r.s.Global_Chi2, s2 = r.s.Weighted_Residual_Total;
  // Q is printed as the sum already divided by N, so multiplying by N restores the full sum. Chi2
  // = 2, Q = 0.5 and N = 4 give SM = 4. A zero S2 prints a ratio of 0 instead of dividing by it.
  const double sm = chi2 * static_cast<double>(st.Q) * st.N;
  for (std::ostream* o : {r.L, r.S}) {
    put(o, "(/,A,/,A,I2,A,E12.3,4X,A,F12.5,/,A,E12.3,/,A,E12.3)",
        {std::string(" => Restraints(mag):"), std::string("         Sum{W(Mobs-Mcal)**2}/"), static_cast<long long>(st.N),
         std::string(" ="), static_cast<double>(st.Q), std::string(" SM/S2 ="), s2 != 0.0 ? sm / s2 : 0.0,
         std::string("    SM=Chi2*Sum{W(Mobs-Mcal)**2} ="), sm, std::string("    S2=     Sum{w(yobs-ycal)**2} ="), s2});
    put(o, "(A,I2,A,F10.4)", {std::string("   Rms=Sqrt{Sum[Mobs-Mcal]**2/"), static_cast<long long>(st.N), std::string("}="),
                              static_cast<double>(st.Rms)});
  }
}

// The betas of an atom of a Fourier-coefficient phase (b11, b22, b33 on its
// second line, slots 13..15): shifted here, since its layout has no beta
// block of the atom report.
void fourier_betas(Report& r, Run_Model::Atom_Record& at) {
  // Uses the relaxation factor Relax[1], unlike the moment slots, which use Relax[0]. The shifts
  // and sigmas are left in entries 13 to 15 of r.shift and r.sigma.
  for (int k = 13; k <= 15; ++k) shift_value(r, at.Slots.Par(k), at.Slots.Num(k), at.Slots.Code(k), r.m.Relax[1], k);
}

// A treated atom's moment along the unit axis vectors, its covariance and
// its occupancy.
struct Stored_Moment {
  // The components have to be along the unit axis vectors whatever model the atom uses, because
  // magnetisation combines atoms without knowing how each was refined.
  Vec3 C;
  // A full matrix for moments refined as components, but diagonal for spherical ones, whose
  // correlations axis_components does not return.
  Covariance V;
  float occ;
};

// The moments summed over the operators of the magnetic group, per cell:
// the images of one atom move together, so each atom's covariance is carried
// through the sum of its operators; the modulus and its deviation as for
// one moment (the gradient projected on it).
void magnetisation(Report& r, const Phase_Record& ph, const std::vector<Stored_Moment>& store) {
  const auto& G = ph.MSpG;
  // The operator count is also the divisor below, so a phase without magnetic operators has to
  // leave before it is used.
  const int N = static_cast<int>(G.MSymOp.size());
  if (N == 0) return;
  const auto& l = ph.Cell_Rec.Cell_Len;
  Vec3 Mv{};
  Covariance total;
  for (const auto& e : store) {
    // A takes the atom's moment to its contribution. The factors l[i] / l[j] adapt the rotation,
    // which acts on cell components, to components along unit axis vectors. The result is averaged
    // over the operators and weighted by the occupancy. For full occupancy and the two operators
    // identity and diag(-1, -1, 1), A is diag(0, 0, 1), and a moment (1, 2, 3) contributes (0, 0,
    // 3).
    std::array<std::array<float, 3>, 3> A{};
    for (const auto& op : G.MSymOp)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) A[i][j] += l[j] != 0.0f ? e.occ * l[i] * op.Rot[i][j] / l[j] / N : 0.0f;
    for (int i = 0; i < 3; ++i) Mv[i] += A[i][0] * e.C[0] + A[i][1] * e.C[1] + A[i][2] * e.C[2];
    // Adds A V A^T for this atom. Since the atoms are summed separately, correlations between the
    // parameters of different atoms do not enter the total.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) total.V[i][j] += A[i][a] * e.V.V[a][b] * A[j][b];
  }
  Vec3 s{};
  for (int k = 0; k < 3; ++k) s[k] = std::sqrt(std::fabs(total.V[k][k]));
  auto [M, sM] = modulus(ph, Mv, total);
  // modulus reports a zero deviation for a vanishing total, as in a compensated structure. The
  // root of the summed squares of the component deviations is printed instead.
  if (M < 1e-12f) sM = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  for (std::ostream* o : {r.L, r.S}) {
    put(o, "(/,A)", {std::string(44, ' ') + "Ma  (sMa)        Mb  (sMb)        Mc  (sMc)"});
    put(o, R"f((A,3(F8.3,"(",F6.3,")",1X)))f",
        {std::string(" => Vector Magnetization per unit cell:"), static_cast<double>(Mv[0]), static_cast<double>(s[0]),
         static_cast<double>(Mv[1]), static_cast<double>(s[1]), static_cast<double>(Mv[2]), static_cast<double>(s[2])});
    put(o, "(A,F8.3,A,F6.3,A)", {std::string(" => Module of Magnetization per unit cell:"), static_cast<double>(M),
                                 std::string("("), static_cast<double>(sM), std::string(")")});
  }
}

// Moments of a magnetic-mode phase (type -6): the reference moment (its own
// refined slots shifted) plus the magnetic modes naming the atom, with the
// covariance carried through the refined amplitudes and the moment slots.
void mode_moments(Report& r, int n, std::vector<Stored_Moment>& store) {
  auto& m = r.m;
  const Phase_Record& ph = m.Phase(n);
  const std::string head = " Atom        Mx     sMx       My     sMy       Mz     sMz       M        sM";
  put(r.L, "(/,/,A,/,/,A)", {std::string(" => Magnetic Moment Components and Standard Deviations"), head});
  put(r.S, "(/,A,/,/,A,/)", {std::string(" => Magnetic Moment Components and Standard Deviations"), head});
  const int off = m.Atom_Offset(n);
  for (int i = off + 1; i <= off + ph.Nat; ++i) {
    auto& sl = m.Atom(i).Slots;
    // Only atoms of types 1 and 3 have their moment slots shifted in this function.
    if (m.Atom(i).N_type != 1 && m.Atom(i).N_type != 3) continue;
    for (int k = 6; k <= 8; ++k) shift_value(r, sl.Par(k), sl.Num(k), sl.Code(k), m.Relax[0], k);
  }
  // Has to follow the loop above, because the moments are computed from the model and must include
  // the shifts of this cycle.
  const auto mom = Structure_Kernels::Convert_Moments(m, n);
  const auto& st = r.s.Shifts;
  // Stays null without the arrays of a fit; the covariance of the component model is then left at
  // zero.
  const float* rjac = !st.arrays ? nullptr : st.rjac ? st.rjac : st.arrays->RJAC.data();
  const auto& amp = m.In_Pattern(n, 1).Slots;
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& at = m.Atom(off + j);
    const auto& q = mom.Atom[static_cast<std::size_t>(j - 1)];
    if (!q.Magnetic) continue;
    Covariance cv;
    Vec3 C = q.R;
    // The spherical result already comes as deviations along the axes, so their squares go on the
    // diagonal and the off-diagonal terms stay zero.
    if (q.Spherical) {
      auto [Cs, sC] = axis_components(ph, at.Slots.Par(6), at.Slots.Par(7), at.Slots.Par(8), covariance(r, at, 6));
      C = Cs;
      for (int k = 0; k < 3; ++k) cv.V[k][k] = sC[k] * sC[k];
    } else if (rjac) {
      // Each component: its own slot (1 per unit) and the amplitudes moving it.
      struct Term {
        // One dependence of the moment: component c changes by w for each unit of the parameter
        // numbered num.
        int c, num;
        float w;
      };
      std::vector<Term> t;
      for (int c = 0; c < 3; ++c) t.push_back({c, at.Slots.Num(6 + c), at.Slots.Code(6 + c)});
      // Mode amplitudes count for a component only when its own slot has no parameter number. An
      // amplitude with multiplier 1 and a link value of 0.5 moves its component by 0.5 per unit.
      for (const auto& l : q.Mode_Links)
        if (at.Slots.Num(6 + l.C) == 0) t.push_back({l.C, amp.Num(l.Slot), amp.Code(l.Slot) * l.V});
      // Sums over all pairs of terms, so amplitudes acting on the same component include their
      // correlation. For weights 0.5 and 0.2 the variance is 0.25 v11 + 0.2 c12 + 0.04 v22. The
      // pairs across components fill the off-diagonal entries that modulus needs.
      for (const auto& a : t)
        for (const auto& b : t) {
          if (a.num < 1 || b.num < 1 || a.num > st.NFIT || b.num > st.NFIT) continue;
          cv.V[a.c][b.c] += a.w * b.w *
                            rjac[static_cast<std::size_t>(a.num - 1) * static_cast<std::size_t>(st.ld) + static_cast<std::size_t>(b.num - 1)];
        }
    }
    Vec3 s{};
    for (int k = 0; k < 3; ++k) s[k] = std::sqrt(std::fabs(cv.V[k][k]));
    const auto [M, sM] = modulus(ph, C, cv);
    const std::string label = pad(at.Atom_Lab, 6);
    for (std::ostream* o : {r.L, r.S})
      put(o, "(1X,A,2X,3(2F8.4,1X),2(F8.4,1X))",
          {label, static_cast<double>(C[0]), static_cast<double>(s[0]), static_cast<double>(C[1]), static_cast<double>(s[1]),
           static_cast<double>(C[2]), static_cast<double>(s[2]), static_cast<double>(M), static_cast<double>(sM)});
    store.push_back({C, cv, at.Slots.Par(5)});
  }
}

// User-defined models (types +-5, the cone): P6..P15 as they are, the
// angles P7 and P9.. of type 5 reduced modulo 360 (type -5 as a spherical
// model).
void user_parameters(Report& r, int n) {
  auto& m = r.m;
  const Phase_Record& ph = m.Phase(n);
  put(r.L, "(/,A,/,A,/,A,/,A,/,A,/)", {std::string(" =>   User-defined Magnetic Parameters :"),
                                       std::string(" Atom          P6       dP6       sp6        P7       dP7       sp7        P8       dP8       sp8"),
                                       std::string("               P9       dP9       sp9       P10      dP10      sP10       P11      dP11      sP11"),
                                       std::string("              P12      dP12      sP12       P13      dP13      sP13       P14      dP14      sP14"),
                                       std::string("              P15      dP15      sP15")});
  put(r.S, "(/,A,/,/,A,/,A,/,A,/,A,/)", {std::string(" ==>  User-defined Magnetic Parameters"),
                                         std::string(" Name       P6       P7        P8        P9       P10       P11"),
                                         std::string("           sP6      sP7       sP8       sP9      sP10      sP11"),
                                         std::string("           P12      P13       P14       P15                    "),
                                         std::string("          sP12     sP13      sP14      sP15     ")});
  const int off = m.Atom_Offset(n);
  const Position_Link link = position_link(m, n);
  for (int i = off + 1; i <= off + ph.Nat; ++i) {
    auto& at = m.Atom(i);
    auto& sl = at.Slots;
    // Atoms of types 0 and 2 keep their own position, but they are still shifted and listed like
    // the others.
    if (at.N_type != 0 && at.N_type != 2) follow_link(link, at);
    // Indexed by slot number, so entries 0 to 5 stay unused. The same holds for the d and s arrays
    // of the other layouts.
    std::array<float, 16> d{}, s{};
    for (int k = 6; k <= 15; ++k) {
      shift_value(r, sl.Par(k), sl.Num(k), sl.Code(k), m.Relax[0], k);
      d[static_cast<std::size_t>(k)] = r.shift[static_cast<std::size_t>(k)];
      s[static_cast<std::size_t>(k)] = std::fabs(r.sigma[static_cast<std::size_t>(k)]);
      // A parameter that is not refined is left exactly as it was given; the reductions below
      // apply only after a refined slot.
      if (sl.Num(k) == 0) continue;
      if (ph.Jbt > 0) {
        // fmod keeps the sign, so 725 becomes 5 and -370 becomes -10. Slots 6 and 8 are not angles
        // in this layout and are left alone.
        if (k == 7 || k >= 9) sl.Par(k) = std::fmod(sl.Par(k), 360.0f);
        continue;
      }
      // Type -5 takes the spherical reductions: angles other than P9 and
      // P12 modulo 360, P6 kept from zero, P12 its fractional part.
      if (k > 6 && k != 9 && k != 12) sl.Par(k) = std::fmod(sl.Par(k), 360.0f);
      // The floor drops the sign: -0.0005 becomes 0.001. It is tested after each refined slot, so
      // slot 6 is also lifted when only an angle is refined.
      if (std::fabs(sl.Par(6)) < 0.001f) sl.Par(6) = 0.001f;
      // Truncation also keeps the sign, so 1.25 becomes 0.25 and -1.25 becomes -0.25.
      if (k == 12) sl.Par(12) -= std::trunc(sl.Par(12));
    }
    Values line{pad(at.Atom_Lab, 6)}, sum{pad(at.Atom_Lab, 6)};
    for (int k = 6; k <= 15; ++k)
      line.insert(line.end(), {static_cast<double>(sl.Par(k)), static_cast<double>(d[static_cast<std::size_t>(k)]),
                               static_cast<double>(s[static_cast<std::size_t>(k)])});
    // The summary prints values above their sigmas, so P6 to P11 are added as two groups of six
    // and P12 to P15 as two groups of four, in the order of the heading.
    for (int k = 6; k <= 11; ++k) sum.emplace_back(static_cast<double>(sl.Par(k)));
    for (int k = 6; k <= 11; ++k) sum.emplace_back(static_cast<double>(s[static_cast<std::size_t>(k)]));
    for (int k = 12; k <= 15; ++k) sum.emplace_back(static_cast<double>(sl.Par(k)));
    for (int k = 12; k <= 15; ++k) sum.emplace_back(static_cast<double>(s[static_cast<std::size_t>(k)]));
    put(r.L, "(1X,A,9F10.6,/,9X,9F10.6,/,9X,9F10.6,/,9X,3F10.6)", line);
    put(r.S, "(1X,A,6(1X,F9.4),/,9X,6(1X,F9.4),/,9X,4(1X,F9.4),/,9X,4(1X,F9.4))", sum);
  }
}

// Helices: Mr, Mi, Chi, Phi, Theta in slots 6..10, the phase in 12.
void helix_parameters(Report& r, int n) {
  auto& m = r.m;
  const Phase_Record& ph = m.Phase(n);
  put(r.L, "(/,/,A,/,A,/,A)", {std::string(" => Magnetic moment parameters, shifts, and standard deviations"),
                               std::string("  Atom     Mr       dMr       sMr        Mi       dMi       sMi       Chi      dChi      sChi"),
                               std::string("          Phi      dPhi      sPhi      Theta     dThet    sTheta      Phas    dPhas     sPhas")});
  put(r.S, "(/,/,A,/,A,/,A)", {std::string(" => Magnetic moment parameters and standard deviations"),
                               std::string("   Atom       Mr        Mi       Chi       Phi     Theta      Phas"),
                               std::string("             sMr       sMi      sChi      sPhi    sTheta     sPhas")});
  const int off = m.Atom_Offset(n);
  const Position_Link link = position_link(m, n);
  for (int i = off + 1; i <= off + ph.Nat; ++i) {
    auto& at = m.Atom(i);
    if (at.N_type == 0 || at.N_type == 2) continue;
    follow_link(link, at);
    auto& sl = at.Slots;
    std::array<float, 13> d{}, s{};
    // Slot 11 has no meaning in this layout, so the slots are named one by one instead of running
    // from 6 to 12.
    for (int k : {6, 7, 8, 9, 10, 12}) {
      shift_value(r, sl.Par(k), sl.Num(k), sl.Code(k), m.Relax[0], k);
      d[static_cast<std::size_t>(k)] = r.shift[static_cast<std::size_t>(k)];
      // A sigma can carry the sign of its multiplier, so the absolute value is taken for printing.
      s[static_cast<std::size_t>(k)] = std::fabs(r.sigma[static_cast<std::size_t>(k)]);
      if (sl.Num(k) == 0) continue;
      // Both Mr and Mi are kept at 0.0001 or more in size, whichever slot was just refined. A
      // small negative value comes out positive.
      for (int a : {6, 7})
        if (std::fabs(sl.Par(a)) < 0.0001f) sl.Par(a) = 0.0001f;
      if (k >= 8 && k <= 10) sl.Par(k) = std::fmod(sl.Par(k), 360.0f);
    }
    // Only phases of type +-1 need this call. It comes after the moment slots, whose shifts and
    // sigmas are already copied into d and s.
    if (std::abs(ph.Jbt) == 1) fourier_betas(r, at);
    Values line{pad(at.Atom_Lab, 6)}, sum{pad(at.Atom_Lab, 6)};
    for (int k : {6, 7, 8, 9, 10, 12})
      line.insert(line.end(), {static_cast<double>(sl.Par(k)), static_cast<double>(d[static_cast<std::size_t>(k)]),
                               static_cast<double>(s[static_cast<std::size_t>(k)])});
    for (int k : {6, 7, 8, 9, 10, 12}) sum.emplace_back(static_cast<double>(sl.Par(k)));
    for (int k : {6, 7, 8, 9, 10, 12}) sum.emplace_back(static_cast<double>(s[static_cast<std::size_t>(k)]));
    put(r.L, "(1X,A,9F10.6,/,9X,9F10.6)", line);
    put(r.S, "(1X,A,6(1X,F9.4),/,9X,6(1X,F9.4))", sum);
  }
}

// Coefficients of basis vectors: C1..C6 in slots 6..11, C7..C9 in 13..15,
// MagPh in 12.
void basis_coefficients(Report& r, int n) {
  auto& m = r.m;
  const Phase_Record& ph = m.Phase(n);
  put(r.L, "(/,A,/,A,/,A,/,A,/,A,/)", {std::string(" =>   Coefficients of basis vectors, shifts, and standard deviations:"),
                                       std::string(" Atom        C1       dC1       sC1       C2       dC2       sC2        C3       dC3       sC3"),
                                       std::string("             C4       dC4       sC4       C5       dC5       sC5        C6       dC6       sC6"),
                                       std::string("             C7       dC7       sC7       C8       dC8       sC8        C9       dC9       sC9"),
                                       std::string("          MPhas     dMPhas   sMPhas")});
  put(r.S, "(/,/,A,/)", {std::string(" ==>  COEFFICIENTS OF BASIS VECTORS: ")});
  if (r.S) {
    put(r.S, "(A)", {std::string("  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients")});
    Values v;
    for (int i = 1; i <= ph.N_Bas; ++i) {
      const auto q = static_cast<std::size_t>(i - 1);
      // An indicator beyond the end of Coef_Imag is printed as 0, the mark for a real coefficient.
      v.insert(v.end(), {std::string("  C"), static_cast<long long>(i), std::string(":"),
                         static_cast<long long>(q < ph.Coef_Imag.size() ? ph.Coef_Imag[q] : 0), std::string("  ")});
    }
    if (!v.empty()) put(r.S, "(6X,9(A,I1,A,I1,A))", v);
    put(r.S, "(A)", {std::string(" ")});
  }
  const int off = m.Atom_Offset(n);
  const Position_Link link = position_link(m, n);
  for (int i = off + 1; i <= off + ph.Nat; ++i) {
    auto& at = m.Atom(i);
    if (at.N_type == 0 || at.N_type == 2) continue;
    follow_link(link, at);
    auto& sl = at.Slots;
    std::array<float, 16> d{}, s{};
    // Crystal-and-magnetic atoms keep their betas in slots 13..15.
    const int last = std::abs(ph.Jbt) == 10 ? 12 : 15;
    // For type +-10 the loop ends at slot 12, so the beta slots are not shifted a second time as
    // if they were C7 to C9.
    for (int k = 6; k <= last; ++k) {
      shift_value(r, sl.Par(k), sl.Num(k), sl.Code(k), m.Relax[0], k);
      d[static_cast<std::size_t>(k)] = r.shift[static_cast<std::size_t>(k)];
      s[static_cast<std::size_t>(k)] = std::fabs(r.sigma[static_cast<std::size_t>(k)]);
      if (k == 12 && sl.Num(12) != 0) sl.Par(12) -= std::trunc(sl.Par(12));
    }
    // Gives 0 for C7 to C9 when slots 13 to 15 hold betas, so that the betas are not printed as
    // coefficients. Their entries in d and s stay zero as well.
    const auto value = [&](int k) { return k <= last || k == 12 ? static_cast<double>(sl.Par(k)) : 0.0; };
    Values line{pad(at.Atom_Lab, 6)};
    for (int k : {6, 7, 8, 9, 10, 11, 13, 14, 15, 12})
      line.insert(line.end(), {value(k), static_cast<double>(d[static_cast<std::size_t>(k)]),
                               static_cast<double>(s[static_cast<std::size_t>(k)])});
    put(r.L, "(3X,A,9F10.6,/,9X,9F10.6,/,9X,9F10.6,/,9X,3F10.6)", line);
    Values sum{pad(at.Atom_Lab, 6)};
    int c = 0;
    for (int k : {6, 7, 8, 9, 10, 11, 13, 14, 15}) {
      ++c;
      // The sigma is printed in units of the fourth decimal and rounded, so 0.01234 appears as
      // (123) beside a value with four decimals.
      sum.insert(sum.end(), {std::string("C"), static_cast<long long>(c), std::string("="), value(k),
                             std::string("("), std::llround(10000.0 * s[static_cast<std::size_t>(k)]), std::string(")")});
    }
    sum.insert(sum.end(), {std::string("Phase/2pi="), static_cast<double>(sl.Par(12)), std::string("("),
                           std::llround(10000.0 * s[12]), std::string(")")});
    put(r.S, R"f((3X,A,3(1X,A,I1,A,F9.4,A,I4,A),/,9X,3(1X,A,I1,A,F9.4,A,I4,A),/,9X,3(1X,A,I1,A,F9.4,A,I4,A),/,10X,A,F9.4,A,I4,A))f", sum);
  }
}

// The displacement waves of a modulated phase with waves, every atom under
// its label: wave 1 with the label, further waves below it (the listing
// under blanks, the summary under the label again); real components, then
// imaginary components and phase.  An atom without waves shows its stored
// slots with zero shifts and sigmas.
void modulation_waves(Report& r, int n) {
  auto& m = r.m;
  const Phase_Record& ph = m.Phase(n);
  const int off = m.Atom_Offset(n);
  bool waves = false;
  for (int i = off + 1; i <= off + ph.Nat; ++i) waves = waves || m.Atom(i).N_Dep_Lines > 0;
  // One atom with waves is enough to print the block, and then every atom of the phase is listed.
  if (ph.Nat <= 0 || !waves) return;
  put(r.L, "(/,/,A,/,/,A)", {std::string(" => Atomic Displacement parameters, shifts, and standard deviations"),
                             std::string(" Atom      Dx     dDx    sDx     Dy     dDy    sDy     Dz     dDz    sDz         DPhas  dDPhas sDPhas")});
  put(r.S, "(/,A,/,/,A,/)", {std::string(" ==> Atomic Displacement parameters:"),
                             std::string("  Name     Dx    sDx    Dy    sDy    Dz    sDz    sD     DPhas   sDPhas")});
  for (int i = off + 1; i <= off + ph.Nat; ++i) {
    auto& at = m.Atom(i);
    auto& sl = at.Slots;
    const int nw = std::min(at.N_Dep_Lines, 6);
    // A wave takes seven slots, three real components, three imaginary ones and a phase. Two waves
    // therefore run from slot 19 to 7 * 2 + 18 = 32. Without waves the upper limit is 18 and
    // nothing is shifted.
    for (int k = 19; k <= 7 * nw + 18; ++k) shift_value(r, sl.Par(k), sl.Num(k), sl.Code(k), m.Relax[0], k, true);
    const std::string label = pad(at.Atom_Lab, 6);
    // Runs at least once, so an atom without waves still gets a line.
    for (int w = 1; w <= std::max(nw, 1); ++w) {
      // First slot of wave w: 19 for wave 1, 26 for wave 2 and 33 for wave 3.
      const int first = 7 * w + 12;
      const auto listed = [&](const std::string& head, int from, int count) {
        Values v{head};
        for (int k = from; k < from + count; ++k) {
          // False only for an atom without waves. Nothing was shifted for it, so r.shift and
          // r.sigma may still hold the numbers of another atom and must not be printed.
          const bool moved = w <= nw;
          v.insert(v.end(), {static_cast<double>(sl.Par(k)), moved ? static_cast<double>(r.shift[static_cast<std::size_t>(k)]) : 0.0,
                             moved ? static_cast<double>(std::fabs(r.sigma[static_cast<std::size_t>(k)])) : 0.0});
        }
        return v;
      };
      // As `listed`, but without the shift and with the sigma as an integer in units of the fifth
      // decimal, to go with values printed to five decimals.
      const auto summed = [&](const std::string& head, int from, int count) {
        Values v{head};
        for (int k = from; k < from + count; ++k)
          v.insert(v.end(), {static_cast<double>(sl.Par(k)),
                             w <= nw ? trunc_ll(100000.0 * std::fabs(r.sigma[static_cast<std::size_t>(k)])) : 0LL});
        return v;
      };
      Values real = listed(w == 1 ? label : std::string(9, ' '), first, 3);
      Values imag = listed(w == 1 ? std::string(4, ' ') : std::string(9, ' '), first + 3, 4);
      imag.push_back(std::string("  <-- imaginary component+phase"));
      put(r.L, w == 1 ? "(1X,A,2X,3(3F8.5,1X))" : "(A,3(3F8.5,1X))", real);
      put(r.L, w == 1 ? "(1X,A,2X,4(3F8.5,1X),A)" : "(A,4(3F8.5,1X),A)", imag);
      Values sum_imag = summed(std::string(w == 1 ? 6 : 4, ' '), first + 3, 4);
      sum_imag.push_back(std::string(" <-- imaginary components"));
      put(r.S, R"f((1X,A,2X,3(F8.5,"(",I4,") ")))f", summed(label, first, 3));
      put(r.S, R"f((1X,A,2X,4(F8.5,"(",I4,") "),A))f", sum_imag);
    }
  }
}

}  // namespace

void Write_Modulation_Waves(Report& r, int n) {
  if (std::abs(r.m.Phase(n).Jbt) == 15) modulation_waves(r, n);
}

// Shifts the domain populations first and then hands the phase to one layout. The order of the
// tests matters: type +-5 is taken before the helical test, which comes before the basis-vector
// test, which comes before type -6. What remains is handled here as components or, for negative
// types, as modulus and angles. Each path shifts its own slots, so a phase must pass through only
// one of them per cycle.
void Write_Magnetic_Results(Report& r, int n) {
  auto& m = r.m;
  const Phase_Record& ph = m.Phase(n);
  // A modulated phase is reported here only when at least one atom is of type 1 or 3; its
  // displacement waves have their own entry function.
  if (std::abs(ph.Jbt) == 15) {
    bool moments = false;
    for (int i = 1; i <= ph.Nat; ++i) moments = moments || m.Atom(m.Atom_Offset(n) + i).N_type == 1 || m.Atom(m.Atom_Offset(n) + i).N_type == 3;
    if (!moments) return;
  }
  if (!has_moments(ph)) return;
  domain_populations(r, ph);
  if (std::abs(ph.Jbt) == 5) return user_parameters(r, n);
  if (Structure_Kernels::Helical_Moments(ph)) return helix_parameters(r, n);
  if (ph.Isy == -2) return basis_coefficients(r, n);
  if (ph.Jbt == -6) {
    std::vector<Stored_Moment> modes;
    mode_moments(r, n, modes);
    if (ph.Mom != 0) moment_restraints(r, ph);
    if (r.S) magnetisation(r, ph, modes);
    return;
  }
  const bool spherical = ph.Jbt <= 0;
  // Fourier coefficients have imaginary parts (a Shubnikov group's moments do not).
  const bool with_imag = std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 15 || (std::abs(ph.Jbt) == 10 && ph.Isy != 2);
  if (spherical) {
    put(r.L, "(/,/,A,/,/,A)", {std::string(" => Magnetic moment parameters, shifts, and standard deviations"),
                               std::string(" Atom         Mom     dMo     sMo      Ph      dPh     sPh     Tet      dTe     sTe   MPhas dMPhas sMPhas ")});
    put(r.S, "(/,A,/,/,A,/,A,/)", {std::string(" ==> MAGNETIC MOMENT PARAMETERS:"),
                                   std::string("  Name        Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   sMPhas"),
                                   std::string("          Mx      sMx      My      sMy      Mz      sMz")});
  } else {
    put(r.L, "(/,/,A,/,/,A)", {std::string(" => Magnetic moment parameters, shifts, and standard deviations"),
                               std::string(" Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M         sM   MPhas dMPhas sMPhas")});
    put(r.S, "(/,A,/,/,A,/)", {std::string(" ==> MAGNETIC MOMENT PARAMETERS:"),
                               std::string("  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas")});
  }
  const int off = m.Atom_Offset(n);
  std::vector<Stored_Moment> store;
  // Taken once before the atom loop, since the cell does not depend on the atom; it serves the
  // helix constraint below.
  const std::array<float, 3> cosines = cell_cosines(m, n);
  const Position_Link link = position_link(m, n);
  for (int i = off + 1; i <= off + ph.Nat; ++i) {
    auto& at = m.Atom(i);
    if (at.N_type == 0 || at.N_type == 2) continue;
    follow_link(link, at);
    auto& sl = at.Slots;
    std::array<float, 13> d{}, s{};
    for (int k = 6; k <= 12; ++k) {
      shift_value(r, sl.Par(k), sl.Num(k), sl.Code(k), m.Relax[0], k);
      d[static_cast<std::size_t>(k)] = r.shift[static_cast<std::size_t>(k)];
      s[static_cast<std::size_t>(k)] = std::fabs(r.sigma[static_cast<std::size_t>(k)]);
      if (sl.Num(k) == 0) continue;
      // Slots 7, 8, 10 and 11 are the angles of the real and imaginary parts. Slot 9 is the
      // modulus of the imaginary part and slot 12 the phase, so neither is reduced modulo 360.
      if (spherical && k > 6 && k != 9 && k != 12) sl.Par(k) = std::fmod(sl.Par(k), 360.0f);
      if (spherical && std::fabs(sl.Par(6)) < 0.001f) sl.Par(6) = 0.001f;
      if (k == 12) sl.Par(12) -= std::trunc(sl.Par(12));
    }
    // A helix keeps its imaginary part perpendicular to the moved real part.
    if (ph.Hel == 1 && std::abs(ph.Isy) != 2) Main_Codes::Apply_Moment_Constraint(m, ph, at, cosines);
    if (std::abs(ph.Jbt) == 1) fourier_betas(r, at);
    // Reads the slot at the time of the call, so it returns values after the reductions and the
    // constraint.
    const auto q = [&](int k) { return sl.Par(k); };
    const std::string label = pad(at.Atom_Lab, 6);
    const bool k_equiv = minus_k_flag(ph, at);
    if (!spherical) store.push_back({{q(6), q(7), q(8)}, covariance(r, at, 6), q(5)});
    if (!spherical) {
      bool negative = false;
      const auto [M, sM0] = modulus(ph, {q(6), q(7), q(8)}, covariance(r, at, 6), &negative);
      if (negative) screen(r, " Something is going wrong in magnetic moment!");
      // Deviations above 0.9 are capped so that, scaled by 10000, they still fit the four digits
      // of the I4 field; 1.2 would need five.
      const float sM = std::fabs(sM0) > 0.9f ? 0.9999f : sM0;
      // Each sigma is scaled to the decimals of its value: by 1000 for the components with three
      // decimals, by 10000 for the modulus and phase with four.
      put(r.S, R"f((1X,A,1X,3(F7.3,"(",I3,")",1X),2X,2(F7.4,"(",I4,")",3X)))f",
          {label, static_cast<double>(q(6)), trunc_ll(1000.0 * s[6]), static_cast<double>(q(7)), trunc_ll(1000.0 * s[7]),
           static_cast<double>(q(8)), trunc_ll(1000.0 * s[8]), static_cast<double>(M), trunc_ll(10000.0 * sM),
           static_cast<double>(q(12)), trunc_ll(10000.0 * s[12])});
      put(r.R, "(A,A,5F10.5)", {std::string("MOMR "), label, static_cast<double>(q(6)), static_cast<double>(q(7)),
                                static_cast<double>(q(8)), static_cast<double>(M), static_cast<double>(q(12))});
      // Follows its MOMR line with the sigmas in the same column order, the label being replaced
      // by blanks.
      put(r.R, "(A,5F10.5)", {std::string("SIGM     "), static_cast<double>(s[6]), static_cast<double>(s[7]),
                              static_cast<double>(s[8]), static_cast<double>(sM), static_cast<double>(s[12])});
      put(r.L, "(1X,A,2X,3(3F7.3,1X),2(F8.4,1X),3F7.4)",
          {label, static_cast<double>(q(6)), static_cast<double>(d[6]), static_cast<double>(s[6]), static_cast<double>(q(7)),
           static_cast<double>(d[7]), static_cast<double>(s[7]), static_cast<double>(q(8)), static_cast<double>(d[8]),
           static_cast<double>(s[8]), static_cast<double>(M), static_cast<double>(sM), static_cast<double>(q(12)),
           static_cast<double>(d[12]), static_cast<double>(s[12])});
      // The imaginary part is left out when the propagation vector is equivalent to its negative,
      // even for a type that has one.
      if (with_imag && !k_equiv) {
        const auto [MI, sI] = modulus(ph, {q(9), q(10), q(11)}, covariance(r, at, 9));
        put(r.S, R"f((6X,3(F7.3,"(",I3,")",1X),2X,F7.4,"(",I4,")",A))f",
            {static_cast<double>(q(9)), trunc_ll(1000.0 * s[9]), static_cast<double>(q(10)), trunc_ll(1000.0 * s[10]),
             static_cast<double>(q(11)), trunc_ll(1000.0 * s[11]), static_cast<double>(MI), trunc_ll(10000.0 * sI),
             std::string("-> Imag. components")});
        put(r.L, "(9X,3(3F7.3,1X),2(F8.4,1X),3F7.4,A)",
            {static_cast<double>(q(9)), static_cast<double>(d[9]), static_cast<double>(s[9]), static_cast<double>(q(10)),
             static_cast<double>(d[10]), static_cast<double>(s[10]), static_cast<double>(q(11)), static_cast<double>(d[11]),
             static_cast<double>(s[11]), static_cast<double>(MI), static_cast<double>(sI), static_cast<double>(q(12)),
             static_cast<double>(d[12]), static_cast<double>(s[12]), std::string("-> Imaginary components")});
      }
      // The component model ends here; what follows in the loop applies to spherical moments only.
      continue;
    }
    put(r.L, "(1X,A,2X,3(3F8.3,1X),3F7.4)",
        {label, static_cast<double>(q(6)), static_cast<double>(d[6]), static_cast<double>(s[6]), static_cast<double>(q(7)),
         static_cast<double>(d[7]), static_cast<double>(s[7]), static_cast<double>(q(8)), static_cast<double>(d[8]),
         static_cast<double>(s[8]), static_cast<double>(q(12)), static_cast<double>(d[12]), static_cast<double>(s[12])});
    put(r.S, R"f((1X,A,1X,3(F8.3,"(",F6.3,")",1X),2X,F7.4,"(",I4,")"))f",
        {label, static_cast<double>(q(6)), static_cast<double>(s[6]), static_cast<double>(q(7)), static_cast<double>(s[7]),
         static_cast<double>(q(8)), static_cast<double>(s[8]), static_cast<double>(q(12)), trunc_ll(10000.0 * s[12])});
    put(r.R, "(A,A,4F10.5)", {std::string("SPHR "), label, static_cast<double>(q(6)), static_cast<double>(q(7)),
                              static_cast<double>(q(8)), static_cast<double>(q(12))});
    put(r.R, "(A,4F10.5)", {std::string("SIGM     "), static_cast<double>(s[6]), static_cast<double>(s[7]),
                            static_cast<double>(s[8]), static_cast<double>(s[12])});
    // The refined modulus and angles are converted to components along the axes, both for a second
    // summary line and for the magnetisation.
    const auto [C, sC] = axis_components(ph, q(6), q(7), q(8), covariance(r, at, 6));
    put(r.S, R"f((1X,A,1X,3(F8.3,"(",F6.3,")",1X)))f",
        {std::string("    "), static_cast<double>(C[0]), static_cast<double>(sC[0]), static_cast<double>(C[1]),
         static_cast<double>(sC[1]), static_cast<double>(C[2]), static_cast<double>(sC[2])});
    // Only the squares of the deviations are known here, so the stored covariance is diagonal.
    Covariance cv;
    for (int k = 0; k < 3; ++k) cv.V[k][k] = sC[k] * sC[k];
    store.push_back({C, cv, q(5)});
    if (!with_imag || k_equiv) continue;
    // The imaginary part: Im, Iphi, Itheta and its components along the axes.
    const auto d3 = [&](int k) { return static_cast<double>(d[static_cast<std::size_t>(k)]); };
    const auto s3 = [&](int k) { return static_cast<double>(s[static_cast<std::size_t>(k)]); };
    put(r.L, "(9X,3(3F8.3,1X),A)",
        {static_cast<double>(q(9)), d3(9), s3(9), static_cast<double>(q(10)), d3(10), s3(10), static_cast<double>(q(11)),
         d3(11), s3(11), std::string("-> Imaginary components")});
    put(r.S, R"f((8X,3(F8.3,"(",F6.3,")",1X),A))f",
        {static_cast<double>(q(9)), s3(9), static_cast<double>(q(10)), s3(10), static_cast<double>(q(11)), s3(11),
         std::string("-> Imag. components")});
    put(r.R, "(A,A,3F10.5)", {std::string("SPHI "), label, static_cast<double>(q(9)), static_cast<double>(q(10)),
                              static_cast<double>(q(11))});
    put(r.R, "(A,3F10.5)", {std::string("SIGM     "), s3(9), s3(10), s3(11)});
    // The same conversion for slots 9 to 11. These components are printed but not stored, so the
    // magnetisation uses real parts only.
    const auto [CI, sCI] = axis_components(ph, q(9), q(10), q(11), covariance(r, at, 9));
    put(r.S, R"f((6X,3(F8.3,"(",F6.3,")",1X),A,/))f",
        {static_cast<double>(CI[0]), static_cast<double>(sCI[0]), static_cast<double>(CI[1]), static_cast<double>(sCI[1]),
         static_cast<double>(CI[2]), static_cast<double>(sCI[2]), std::string("-> Imag. components")});
  }
  if (ph.Mom != 0) moment_restraints(r, ph);
  // Needs the complete list of stored moments, hence its place after the atom loop. It is limited
  // to type +-10 with a Shubnikov group, whose operators it sums over.
  if (r.S && std::abs(ph.Jbt) == 10 && ph.Isy == 2) magnetisation(r, ph, store);
}

}  // namespace Cycle_Report::detail
