/*
 * Turns soft distance, angle and moment constraints and linear restraints into terms of the
 * least-squares normal equations. The geometry routines give a calculated value and its coordinate
 * derivatives, a loop per kind maps these onto parameter numbers in a Row, and accumulate adds the
 * finished row to the caller's arrays. Those arrays are added to and not cleared here, so they
 * must already hold what the terms are to join. A value without a derivative still counts in the
 * statistics, so the sums are updated before the row is built.
 */
#include "main/cycle/restraints.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace Restraints {

namespace {

using Run_Model::Control_File_Model;
namespace CS = TELK_Crystallographic_Symmetry;

constexpr double kDeg = 57.29577951308232;

// A code is a 1-based table number whose sign selects the inverted operation, so 0 has no meaning.
// Check this before calling rotation, which indexes the table without a test.
bool valid_code(int k) { return k != 0 && std::abs(k) <= static_cast<int>(CS::Rot_Ref_Table.size()); }

const CS::IMat3& rotation(int k) { return CS::Rot_Ref_Table[static_cast<std::size_t>(std::abs(k) - 1)]; }

// s R x + t.
Vec3d image(int k, const Vec3d& x, const float* t) {
  // Code -3 takes table entry 2 (0-based) with s = -1. The sign applies to R x only; t is added
  // afterwards and keeps its own sign.
  const auto& R = rotation(k);
  const double s = k < 0 ? -1.0 : 1.0;
  Vec3d p{};
  for (int i = 0; i < 3; ++i) {
    double v = 0.0;
    for (int j = 0; j < 3; ++j) v += R[i][j] * x[j];
    p[i] = s * v + t[i];
  }
  return p;
}

// s R^T g.
Vec3d back(int k, const Vec3d& g) {
  // Chain rule for image: a gradient g at the moved point becomes s R^T g at the original atom.
  // The translation is constant and drops out.
  const auto& R = rotation(k);
  const double s = k < 0 ? -1.0 : 1.0;
  Vec3d p{};
  for (int j = 0; j < 3; ++j) {
    double v = 0.0;
    for (int i = 0; i < 3; ++i) v += R[i][j] * g[i];
    p[j] = s * v;
  }
  return p;
}

Vec3d metric_times(const Constraint_Cell& c, const Vec3d& q) {
  Vec3d r{};
  for (int i = 0; i < 3; ++i) r[i] = c.G[i][0] * q[0] + c.G[i][1] * q[1] + c.G[i][2] * q[2];
  return r;
}

double dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Fractional differences become lengths along the axes, which is what the unit-vector metric G
// expects. Applied to a gradient, the same product converts it back to a derivative per fractional
// unit.
Vec3d scaled(const Constraint_Cell& c, const Vec3d& q) { return {c.abc[0] * q[0], c.abc[1] * q[1], c.abc[2] * q[2]}; }

Vec3d position(const Control_File_Model& m, int g) {
  const auto& s = m.Atom(g).Slots;
  return {s.Par(1), s.Par(2), s.Par(3)};
}

// The derivative row of one observation over the refined parameters.
struct Row {
  std::vector<std::pair<int, double>> terms;  // parameter number, derivative
  // Repeated parameters must be merged here. If x and y share one parameter with derivatives 3 and
  // 8, its diagonal term is 11 * 11 = 121; two separate entries would give only 9 + 24 + 64 = 97
  // in accumulate, which visits each pair once. Numbers outside 1..n belong to no refined
  // parameter and are dropped.
  void add(int j, double g, int n) {
    if (j < 1 || j > n || g == 0.0) return;
    for (auto& t : terms)
      if (t.first == j) {
        t.second += g;
        return;
      }
    terms.emplace_back(j, g);
  }
  // Slots first..first+2 of atom g with the derivatives d.
  void add_atom(const Control_File_Model& m, int g, int first, const Vec3d& d, int n) {
    // The slot's Code multiplies the derivative because the coordinate moves by Code times the
    // change of its parameter.
    const auto& s = m.Atom(g).Slots;
    for (int c = 0; c < 3; ++c) add(s.Num(first + c), d[c] * s.Code(first + c), n);
  }
};

// w r g into VX and w g g^T into the upper triangle of RJAC.
void accumulate(const Normal_Block& eq, const Row& row, double w, double r) {
  const auto& t = row.terms;
  for (std::size_t a = 0; a < t.size(); ++a) {
    eq.vx[t[a].first - 1] += static_cast<float>(w * r * t[a].second);
    for (std::size_t b = a; b < t.size(); ++b) {
      // Terms stand in the order they were met, not by number, so each pair is sorted to stay in
      // the upper triangle. Parameters 7 and 2 go to index 1 * ld + 6.
      const int lo = std::min(t[a].first, t[b].first), hi = std::max(t[a].first, t[b].first);
      eq.rjac[static_cast<std::size_t>(lo - 1) * static_cast<std::size_t>(eq.ld) + static_cast<std::size_t>(hi - 1)] +=
          static_cast<float>(w * t[a].second * t[b].second);
    }
  }
}

struct Sums {
  int N = 0;
  double wr2 = 0.0, r2 = 0.0;
  void add(double w, double r) {
    ++N;
    wr2 += w * r * r;
    r2 += r * r;
  }
  Run_Model::Restraint_Statistics stats() const {
    Run_Model::Restraint_Statistics s;
    s.N = N;
    // Without observations Q and Rms keep their default values, which avoids a division by zero. Q
    // is the mean weighted square, Rms the unweighted root mean square.
    if (N > 0) {
      s.Q = static_cast<float>(wr2 / N);
      s.Rms = static_cast<float>(std::sqrt(r2 / N));
    }
    return s;
  }
};

void say(const std::function<void(const std::string&)>& screen, const std::string& text) {
  if (screen) screen(text);
}

std::string numbered(const char* head, int i, const char* tail) {
  return fortran_io::format("(A,I3,A)", {std::string(head), static_cast<long long>(i), std::string(tail)});
}

void distances(Control_File_Model& m, int p, const Constraint_Cell& cell, float C, const Normal_Block& eq,
               const std::function<void(const std::string&)>& screen) {
  auto& ph = m.Phase(p);
  Sums sums;
  for (int i = 1; i <= static_cast<int>(ph.Dis_Restraints.size()); ++i) {
    auto& c = ph.Dis_Restraints[static_cast<std::size_t>(i - 1)];
    const int a1 = c.Dis_Atom[0], a2 = c.Dis_Atom[1];
    double d = 0.0;
    Vec3d g1{}, g2{};
    int s = 1;
    // The range tests come first so that position is evaluated only for atoms that exist. A
    // skipped constraint keeps its earlier Dis_Calc and does not count in N.
    if (a1 < 1 || a2 < 1 || a1 > m.Atom_Count() || a2 > m.Atom_Count() ||
        !Constraint_Distance(cell, position(m, a1), position(m, a2), c, d, g1, g2, s)) {
      say(screen, numbered(" => Warning distance constraint: ", i, " not applied!"));
      continue;
    }
    c.Dis_Calc = static_cast<float>(d);
    const double r = c.Dis_Val - d, w = C / (static_cast<double>(c.Dis_Sig) * c.Dis_Sig);
    sums.add(w, r);
    if (d <= 0.0) {
      say(screen, numbered(" => Warning distance constraint: ", i, " has zero length: no derivative"));
      continue;
    }
    // Constraint_Distance returns gradients of d * d / 2, so dividing by d gives those of d
    // itself. With a = 10 and orthogonal axes, a difference of 0.3 along x gives d = 3 and g1 =
    // 30, hence 10 per fractional unit.
    for (auto* g : {&g1, &g2})
      for (double& v : *g) v /= d;
    Row row;
    // Both atoms may be the same one, bonded to its own image; the row then sums the two gradients
    // on the shared parameters.
    row.add_atom(m, a1, 1, g1, eq.n);
    row.add_atom(m, a2, 1, g2, eq.n);
    accumulate(eq, row, w, r);
  }
  ph.Dis_Stats = sums.stats();
}

void angles(Control_File_Model& m, int p, const Constraint_Cell& cell, float C, const Normal_Block& eq,
            const std::function<void(const std::string&)>& screen) {
  auto& ph = m.Phase(p);
  Sums sums;
  for (int i = 1; i <= static_cast<int>(ph.Ang_Restraints.size()); ++i) {
    auto& c = ph.Ang_Restraints[static_cast<std::size_t>(i - 1)];
    const auto& A = c.Ang_Atom;
    // Codes and atom numbers are settled before the geometry call, so a false result from
    // Constraint_Angle below can only mean that the angle has no derivative.
    bool resolved = valid_code(c.Ang_Sym[0]) && valid_code(c.Ang_Sym[1]);
    for (int a : A) resolved = resolved && a >= 1 && a <= m.Atom_Count();
    if (!resolved) {
      say(screen, numbered(" => Warning angle constraint: ", i, " not applied!"));
      continue;
    }
    double theta = 0.0;
    Vec3d g1{}, g2{}, g3{};
    const bool derivable =
        Constraint_Angle(cell, position(m, A[0]), position(m, A[1]), position(m, A[2]), c, theta, g1, g2, g3);
    // theta is usable even when not derivable: it is 0 for an arm of zero length, otherwise the
    // computed angle.
    c.Ang_Calc = static_cast<float>(theta);
    const double r = c.Ang_Val - theta, w = C / (static_cast<double>(c.Ang_Sig) * c.Ang_Sig);
    sums.add(w, r);
    if (!derivable) {
      say(screen, numbered(" => Warning angle constraint: ", i, " at 0 or 180 degrees: no derivative"));
      continue;
    }
    Row row;
    row.add_atom(m, A[0], 1, g1, eq.n);
    row.add_atom(m, A[1], 1, g2, eq.n);
    row.add_atom(m, A[2], 1, g3, eq.n);
    accumulate(eq, row, w, r);
  }
  ph.Ang_Stats = sums.stats();
}

void moments(Control_File_Model& m, int p, const Constraint_Cell& cell, float C, const Normal_Block& eq,
             const std::function<void(const std::string&)>& screen) {
  auto& ph = m.Phase(p);
  Sums sums;
  const int off = m.Atom_Offset(p);
  const int jbt = ph.Jbt;
  // For these Jbt values slots 6 to 8 hold moment components along the cell axes; for others slot
  // 6 is compared directly with the target value.
  const bool components = jbt == 1 || jbt == 10 || jbt == 15;
  // Atom numbers run over the whole model, so the phase's atoms start after its offset.
  for (int a = off + 1; a <= off + ph.Nat && a <= m.Atom_Count(); ++a) {
    const auto& atom = m.Atom(a);
    if (atom.N_type == 0 || atom.N_type == 2) continue;
    for (const auto& c : ph.Mom_Restraints) {
      // Matching is by label, so one constraint adds a separate observation for each atom of the
      // phase that bears it.
      if (text::fit(c.Mom_Lab, 6) != text::fit(atom.Atom_Lab, 6)) continue;
      const double w = C / (static_cast<double>(c.Mom_Sig) * c.Mom_Sig);
      const auto& s = atom.Slots;
      Row row;
      double r;
      if (components) {
        const Vec3d M{s.Par(6), s.Par(7), s.Par(8)};
        const Vec3d GM = metric_times(cell, M);
        // Components refer to unit axes, so only the angles enter, not the cell lengths. With
        // gamma = 120 degrees, M = (1, 1, 0) gives GM = (0.5, 0.5, 0), a size of 1 and derivatives
        // (0.5, 0.5, 0). The max keeps rounding from sending a negative number to the square root.
        const double size = std::sqrt(std::max(0.0, dot(M, GM)));
        r = c.Mom_Val - size;
        if (size <= 0.0) {
          sums.add(w, r);
          say(screen, " => Warning moment constraint of " + c.Mom_Lab + ": zero moment, no derivative");
          continue;
        }
        row.add_atom(m, a, 6, {GM[0] / size, GM[1] / size, GM[2] / size}, eq.n);
      } else {
        r = c.Mom_Val - s.Par(6);
        row.add(s.Num(6), s.Code(6), eq.n);
      }
      sums.add(w, r);
      accumulate(eq, row, w, r);
    }
  }
  ph.Mom_Stats = sums.stats();
}

}  // namespace

Constraint_Cell Phase_Constraint_Cell(const Control_File_Model& m, int n) {
  // Stays at 1 when the loop finds no pattern that is both in use and contributed to by the phase.
  int k = 1;
  for (int q = 1; q <= m.Npatt && q <= m.Pattern_Count(); ++q)
    if (m.Pattern(q).Pat_Flag != 0 && m.In_Pattern(n, q).Phase_Contrib != 0) {
      k = q;
      break;
    }
  const auto& c = m.In_Pattern(n, k).Phase_Cell;
  using TELK_Math_General::Cosd_sp;
  const double ca = Cosd_sp(c[3]), cb = Cosd_sp(c[4]), cg = Cosd_sp(c[5]);
  Constraint_Cell cell;
  cell.abc = {c[0], c[1], c[2]};
  // Elements 3, 4 and 5 of the cell are alpha, beta and gamma; gamma couples axes 1 and 2, beta 1
  // and 3, alpha 2 and 3.
  cell.G = {{{1.0, cg, cb}, {cg, 1.0, ca}, {cb, ca, 1.0}}};
  return cell;
}

bool Constraint_Distance(const Constraint_Cell& cell, const Vec3d& x1, const Vec3d& x2,
                         const Run_Model::Distance_Restraint& c, double& d, Vec3d& g1, Vec3d& g2, int& s) {
  // Outputs are set before the code is checked, so a false return leaves zeros and not stale
  // values.
  d = 0.0;
  g1 = g2 = {};
  s = c.Dis_Sym < 0 ? -1 : 1;
  if (!valid_code(c.Dis_Sym)) return false;
  const Vec3d P = image(c.Dis_Sym, x2, c.Dis_Trans.data());
  const Vec3d D = scaled(cell, {x1[0] - P[0], x1[1] - P[1], x1[2] - P[2]});
  const Vec3d n = metric_times(cell, D);
  d = std::sqrt(std::max(0.0, dot(D, n)));
  g1 = scaled(cell, n);
  const Vec3d b = back(c.Dis_Sym, g1);
  // The difference is x1 minus the image, so the second atom's gradient is the first's taken back
  // through the operation and negated.
  g2 = {-b[0], -b[1], -b[2]};
  return true;
}

bool Constraint_Angle(const Constraint_Cell& cell, const Vec3d& x1, const Vec3d& x2, const Vec3d& x3,
                      const Run_Model::Angle_Restraint& c, double& theta, Vec3d& g1, Vec3d& g2, Vec3d& g3) {
  theta = 0.0;
  g1 = g2 = g3 = {};
  if (!valid_code(c.Ang_Sym[0]) || !valid_code(c.Ang_Sym[1])) return false;
  // Ang_Trans holds two translations in a row: elements 0 to 2 for the second atom, 3 to 5 for the
  // third.
  const Vec3d P2 = image(c.Ang_Sym[0], x2, &c.Ang_Trans[0]);
  const Vec3d P3 = image(c.Ang_Sym[1], x3, &c.Ang_Trans[3]);
  const Vec3d u = scaled(cell, {x1[0] - P2[0], x1[1] - P2[1], x1[2] - P2[2]});
  const Vec3d v = scaled(cell, {P3[0] - P2[0], P3[1] - P2[1], P3[2] - P2[2]});
  const Vec3d Gu = metric_times(cell, u), Gv = metric_times(cell, v);
  const double uu = dot(u, Gu), vv = dot(v, Gv);
  if (uu <= 0.0 || vv <= 0.0) return false;
  const double lu = std::sqrt(uu), lv = std::sqrt(vv);
  // Rounding can push the quotient just past 1 for parallel arms, where acos would return NaN;
  // hence the clamp.
  const double cosine = std::clamp(dot(u, Gv) / (lu * lv), -1.0, 1.0);
  theta = std::acos(cosine) * kDeg;
  const double sine = std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
  // Near 0 or 180 degrees the factor 1 / sine blows up. A cosine one rounding step below 1 already
  // gives a sine of about 1.5e-8, so the limit catches straight angles blurred by rounding. theta
  // is already set by then.
  if (sine < 1e-7) return false;
  const double f = -kDeg / sine;
  Vec3d du{}, dv{};
  for (int i = 0; i < 3; ++i) {
    // Gradient of the cosine with respect to the arm, times -kDeg / sine for the angle in degrees.
    // The second term removes the part that only changes the arm's length.
    du[i] = f * (Gv[i] / (lu * lv) - cosine * Gu[i] / uu);
    dv[i] = f * (Gu[i] / (lu * lv) - cosine * Gv[i] / vv);
  }
  g1 = scaled(cell, du);
  g3 = back(c.Ang_Sym[1], scaled(cell, dv));
  // The second atom is the origin of both arms, so moving it changes each by the opposite amount:
  // its gradient is minus the sum of the two.
  const Vec3d b = back(c.Ang_Sym[0], scaled(cell, {du[0] + dv[0], du[1] + dv[1], du[2] + dv[2]}));
  g2 = {-b[0], -b[1], -b[2]};
  return true;
}

void Apply_Soft_Constraints(Control_File_Model& m, float C, const Normal_Block& eq,
                            const std::function<void(const std::string&)>& screen) {
  for (int p = 1; p <= m.Nph && p <= m.Phase_Count(); ++p) {
    auto& ph = m.Phase(p);
    // Cleared even for a phase without active constraints, so figures from an earlier cycle do not
    // survive.
    ph.Dis_Stats = ph.Ang_Stats = ph.Mom_Stats = {};
    if (ph.Dis == 0 && ph.Ang == 0 && ph.Mom == 0) continue;
    const Constraint_Cell cell = Phase_Constraint_Cell(m, p);
    if (ph.Dis != 0) distances(m, p, cell, C, eq, screen);
    if (ph.Ang != 0) angles(m, p, cell, C, eq, screen);
    if (ph.Mom != 0) moments(m, p, cell, C, eq, screen);
  }
}

void Apply_Linear_Restraints(Control_File_Model& m, float C, const Normal_Block& eq) {
  double sum = 0.0;
  const auto& valx = m.Arrays.VALX;
  for (auto& lr : m.Linear_Restraints) {
    const double w = C / (static_cast<double>(lr.LR_Sigma) * lr.LR_Sigma);
    // Coefficients and parameter numbers are paired by position; the shorter list sets the count.
    const std::size_t terms = std::min(lr.LR_Coef.size(), lr.LR_Par.size());
    double calc = 0.0;
    Row row;
    for (std::size_t j = 0; j < terms; ++j) {
      const int k = lr.LR_Par[j];
      // The value is linear in the parameters, so each coefficient is also its derivative.
      // Coefficients 1 and 1 on values 0.4 and 0.5 with target 1 give calc 0.9 and r 0.1.
      if (k >= 0 && static_cast<std::size_t>(k) < valx.size()) calc += lr.LR_Coef[j] * valx[static_cast<std::size_t>(k)];
      row.add(k, lr.LR_Coef[j], eq.n);
    }
    lr.LR_Calc = static_cast<float>(calc);
    const double r = lr.LR_Value - calc;
    sum += w * r * r;
    accumulate(eq, row, w, r);
  }
  // Overwritten on each call, and 0 without linear restraints. The soft constraints keep their own
  // statistics and are not included.
  m.Restraint_Sum = static_cast<float>(sum);
}

}  // namespace Restraints
