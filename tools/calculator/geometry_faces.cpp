// Geometry of plane nets: the vectors of a net, the planes of a zone with
// their angles, and the indexing of the edges of trapezoidal and polygonal
// faces.
#include <cmath>
#include <string>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/geometry_detail.h"

namespace TELK_Calculator {

namespace CM = TELK_Crystal_Metrics;
namespace MG = TELK_Math_General;
namespace M3 = TELK_Math_3D;
using namespace geometry;
using fortran_io::write_F;
using fortran_io::write_I;

// ---- Plane nets.

void Get_Net_Frame(const Vec3& u, const Vec3& v, const Cell_Type& cell, Mat3& T, bool direct) {
  T = Mat3{};
  const Mat3& G = direct ? cell.GD : cell.GR;
  const float a = MG::Norm_R(u, G), b = MG::Norm_R(v, G);
  const float cosg = MG::Scalar_R(u, v, G) / (a * b);
  const float sing = std::sqrt(1.0f - std::min(1.0f, cosg * cosg));
  // Trial third vectors, tried in order until one lies outside the plane of u and v. For
  // independent whole-number u and v one of the three axes already passes, since its determinant
  // is then a nonzero whole component of their cross product.
  static const float cand[16][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},   {1, 0, 1},   {0, 1, 1},
                                    {-1, 1, 0}, {-1, 0, 1}, {0, -1, 1}, {1, 1, 1},   {-1, 1, 1},  {1, -1, 1},
                                    {1, 1, -1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
  Vec3 w{};
  float triple = 0.0f;
  for (const auto& c : cand) {
    const Vec3 t{c[0], c[1], c[2]};
    triple = M3::Determ_V_R(u, v, t);
    // With whole-number vectors the determinant is a whole number, so 0.1 separates zero from
    // nonzero despite rounding.
    if (triple > 0.1f || triple < -0.1f) {
      w = t;
      break;
    }
  }
  // Turning w round makes u, v, w right-handed, which puts w on the positive z side.
  if (triple < 0.0f) {
    for (float& x : w) x = -x;
    triple = -triple;
  }
  const float c = MG::Norm_R(w, G);
  const float cosb = MG::Scalar_R(u, w, G) / (a * c);
  // The cell volume spanned by u, v, w divided by the area of the u, v face is the height of w;
  // dividing by c as well gives its cosine with z. In a cubic cell of edge 1 with u = 1 0 0 and v
  // = 0 1 1, w becomes 0 -1 0 and dz = 1 / 1.4142 = 0.7071.
  const float dz = std::fabs(triple) * std::sqrt(M3::Determ_A_R(G)) / (a * b * sing * c);
  // Solves v.w = (x parts) + (y parts) for the y component of w. In the same example this is -1 /
  // 1.4142 = -0.7071, so cw = 0, -0.7071, 0.7071, again of length 1.
  const float yw = (MG::Scalar_R(v, w, G) - b * cosg * c * cosb) / (b * sing);
  const Vec3 cu{a, 0.0f, 0.0f}, cv{b * cosg, b * sing, 0.0f}, cw{c * cosb, yw, c * dz};
  Mat3 m{};
  m[0] = u;
  m[1] = v;
  m[2] = w;
  const Mat3 minv = M3::Invert_sp(m);
  // The rows of m are u, v and w, so multiplying by its inverse sends each of them to cu, cv and
  // cw; T therefore reproduces the three Cartesian vectors exactly up to rounding.
  for (int l = 0; l < 3; ++l)
    for (int k = 0; k < 3; ++k) T[l][k] = cu[l] * minv[k][0] + cv[l] * minv[k][1] + cw[l] * minv[k][2];
}

// Upper bound on the points visited by the double loop of Get_Net_Vectors, kept in double so that
// a huge limit does not overflow an integer. For limit 12 and direct basis lengths 3 and 4 it
// gives 12 x 10 = 120, while the loops visit 11 x 9 = 99. If the range of those loops changes,
// this must follow.
double Net_Search_Size(const IVec3& u, const IVec3& v, float limit, const Cell_Type& cell, bool direct) {
  if (!(limit > 0.0f)) return 0.0;
  const Mat3& G = direct ? cell.GD : cell.GR;
  // A direct limit is a greatest length; a reciprocal one is a smallest d-spacing, so its inverse
  // is the greatest reciprocal length. A spacing of 2 gives 0.5.
  const double c = direct ? limit : 1.0 / limit;
  return (2.0 * (c / MG::Norm_I(u, G) + 1.5) + 1.0) * (2.0 * (c / MG::Norm_I(v, G) + 1.5) + 1.0);
}

// Fills net with the combinations of u and v that have coprime indices and are no longer than the
// limit. The three vectors of net run in parallel, one position per lattice vector, and other
// functions refer to a vector by that position. A limit that is not positive leaves the net empty.
void Get_Net_Vectors(const IVec3& u, const IVec3& v, float limit, const Cell_Type& cell, Net_Vector_List& net,
                     bool direct) {
  net = Net_Vector_List{};
  if (!(limit > 0.0f)) return;
  Mat3 T{};
  Get_Net_Frame({float(u[0]), float(u[1]), float(u[2])}, {float(v[0]), float(v[1]), float(v[2])}, cell, T, direct);
  const Mat3& G = direct ? cell.GD : cell.GR;
  const float c = direct ? limit : 1.0f / limit;
  const int m1 = static_cast<int>(fortran_io::nint(c / MG::Norm_I(u, G)));
  const int m2 = static_cast<int>(fortran_io::nint(c / MG::Norm_I(v, G)));
  // Both signs are searched, so a vector and its opposite are separate entries. The range goes one
  // step beyond the rounded quotient on each side; the length test below makes the final choice.
  for (int i1 = -(m1 + 1); i1 <= m1 + 1; ++i1)
    for (int i2 = -(m2 + 1); i2 <= m2 + 1; ++i2) {
      if (i1 == 0 && i2 == 0) continue;
      const IVec3 t{i1 * u[0] + i2 * v[0], i1 * u[1] + i2 * v[1], i1 * u[2] + i2 * v[2]};
      // Multiples such as 2 0 0 repeat the direction of 1 0 0 and are dropped.
      if (!MG::Co_Prime(t) || MG::Norm_I(t, G) > c) continue;
      Vec3 vc{};
      for (int l = 0; l < 3; ++l) vc[l] = T[l][0] * float(t[0]) + T[l][1] * float(t[1]) + T[l][2] * float(t[2]);
      net.vind.push_back(t);
      net.vcart.push_back(vc);
      net.vlen.push_back(length(vc));
    }
  net.nvec = static_cast<int>(net.vind.size());
}

float Vector_Angle(const Vec3& u, float lu, const Vec3& v, float lv) {
  float c = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / lu / lv;
  // Keeps rounding from taking the cosine outside the domain of the arc cosine.
  c = std::clamp(c, -1.0f, 1.0f);
  return MG::Acosd_sp(c);
}

namespace {

const char* const Title8 = "        GENERAL CRYSTALLOGRAPHY CALCULATOR ";

// The net search of a limit must stay within reason.
bool net_fits(Console& con, const CM::Zone_Basis_Type& zb, float limit, const Cell_Type& cell, bool direct) {
  // Must be asked before Get_Net_Vectors. With both basis vectors 3 long, a direct limit of 2994
  // gives 2000 x 2000 and just passes.
  if (Net_Search_Size(zb.Vec1, zb.Vec2, limit, cell, direct) <= 4.0e6) return true;
  con.line(" -> The net of this limit is too large to list ... retry!");
  con.pause();
  return false;
}

bool is_zero(const IVec3& v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }
bool same(const IVec3& a, const IVec3& b) { return MG::Equal_Vector_I(a, b, 3); }

// A real read directly (no empty-answer exit); on a non-number the error
// line and a pause.
bool read_direct(Console& con, float& v, const char* error_line) {
  const auto r = con.read_real_direct();
  if (r) {
    v = *r;
    return true;
  }
  con.line(error_line);
  con.pause();
  return false;
}

float read_tolerance(Console& con) {
  con.prompt(" => Angular tolerance in degrees (<cr> for exit): ");
  const auto r = con.read_real_direct();
  // The tolerance is never below one degree: 0.5 and a non-numeric answer both give 1, while 2.5
  // is kept.
  return std::max(1.0f, r ? *r : 1.0f);
}

// Three indices.  With refuse_zero, 0 0 0 is refused here; otherwise the
// basis search finds no net for it and says so.
Answer ask_plane(Console& con, const char* prompt_text, IVec3& p, bool refuse_zero = true) {
  std::vector<float> v;
  const Answer r = ask_values(con, prompt_text, 3, true, v, " -> Error in the indices ... retry!");
  if (r != Answer::Ok) return r;
  p = ivec(v);
  if (refuse_zero && is_zero(p)) {
    con.line(" -> The indices 0 0 0 give no plane ... retry!");
    con.pause();
    return Answer::Error;
  }
  return Answer::Ok;
}

Answer ask_positive(Console& con, const char* prompt_text, const char* error_line, float& x) {
  std::vector<float> v;
  const Answer r = ask_values(con, prompt_text, 1, false, v, error_line);
  if (r != Answer::Ok) return r;
  // Written as a negated comparison so that a NaN is refused together with zero and negative
  // values.
  if (!(v[0] > 0.0f)) {
    con.line(std::string(error_line) + " (it must be positive)");
    con.pause();
    return Answer::Error;
  }
  x = v[0];
  return Answer::Ok;
}

// Whether the table already holds a pair of the same two lattice vectors, in
// either order.
template <class Pair>
bool pair_recorded(const std::vector<Pair>& pairs, const Net_Vector_List& net, int i, int j) {
  for (const auto& p : pairs)
    if ((same(net.vind[p.i], net.vind[i]) && same(net.vind[p.j], net.vind[j])) ||
        (same(net.vind[p.i], net.vind[j]) && same(net.vind[p.j], net.vind[i])))
      return true;
  return false;
}

void both(Calculator& calc, const std::string& l) {
  calc.con.line(l);
  calc.log() << l << '\n';
}

}  // namespace

// ---- Trapezoid.

namespace {
// Two net vectors (positions in the net list), their angle and the number
// (1-4) of the observed angle it matched.
struct Trapezoid_Pair {
  int i, j;
  float a;
  int m;
};
}  // namespace

// Indexes the four edges of a face from the angles between them. The angles are matched against
// pairs of direct-lattice vectors in the plane; a pair for angle 1 and a pair for angle 3 are then
// joined so that angles 2 and 4 fit too. The solution with the smallest total deviation is
// tabulated.
void Index_Trapezoid_Edges(Calculator& calc) {
  Console& con = calc.con;
  const char* title = "          Indexing edges of trapezoids";
  const char* rule = " ===============================================";
  while (true) {
    title_block(con, Title8, {title}, rule);
    if (!need_cell(calc)) return;
    IVec3 P{};
    Answer r = ask_plane(con, " => Enter the (hkl) indices of plane (<cr> for exit): ", P, false);
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    // Counted from 1 to match the edge numbers; element 0 is unused, here and in c and best_c.
    float o[5] = {0, 0, 0, 0, 0};
    bool ok = true;
    for (int i = 1; i <= 3 && ok; ++i) {
      con.prompt(" => Enter the angle between edge: " + write_I(i, 2) + " and edge " + write_I(i + 1, 2) + ": ");
      ok = read_direct(con, o[i], " -> Error in the angles ... retry!");
    }
    if (!ok) continue;
    // The angles of a quadrilateral add up to 360, so the fourth is derived: 90, 90 and 60 leave
    // 120.
    o[4] = 360.0f - o[1] - o[2] - o[3];
    float nmax = 0.0f;
    r = ask_positive(con, " => Enter the maximun distance in angstrom for n_uvw (<cr> for exit): ",
                     " -> Error in n_max ... retry!", nmax);
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    const float tol = read_tolerance(con);
    CM::Zone_Basis_Type zb;
    bool found = false;
    // The last argument asks for the net of direct vectors perpendicular to the reciprocal vector
    // P. The basis may be used only once found is true.
    CM::Get_Basis_from_UVW(nmax, P, calc.geom_cell, zb, found, std::string("R"));
    if (!found) {
      con.line(" => Problem in getting the basis in the direct plane perpendicular to [" + ints(P, 3) + "]*");
      continue;
    }
    std::ostream& log = calc.log();
    log << " " << '\n' << title << '\n' << rule << '\n' << " " << '\n';
    const std::string b1 = "    Basis vector-a1: [" + ints(zb.Vec1, 4) + " ]";
    const std::string b2 = "    Basis vector-a2: [" + ints(zb.Vec2, 4) + " ]";
    log << '\n' << b1 << '\n' << b2 << '\n';
    con.line("");
    con.line(b1);
    con.line(b2);
    if (!net_fits(con, zb, nmax, calc.geom_cell, true)) continue;
    Net_Vector_List net;
    Get_Net_Vectors(zb.Vec1, zb.Vec2, nmax, calc.geom_cell, net, true);
    std::vector<Trapezoid_Pair> pairs;
    const int nv = net.nvec;
    for (int i = 0; i < nv - 2; ++i)
      for (int j = i + 1; j < nv; ++j) {
        const float a = Vector_Angle(net.vcart[i], net.vlen[i], net.vcart[j], net.vlen[j]);
        for (int m = 1; m <= 4; ++m) {
          if (!(std::fabs(a - o[m]) < tol)) continue;
          if (!pair_recorded(pairs, net, i, j)) pairs.push_back({i, j, a, m});
          // A pair is filed under the first observed angle it fits. For 100, 80, 60 and 120 with
          // tolerance 1, a pair at 80.4 gets m = 2.
          break;
        }
      }
    auto ang = [&](int x, int y) { return Vector_Angle(net.vcart[x], net.vlen[x], net.vcart[y], net.vlen[y]); };
    int nsol = 0, best_n = 0, neq = 0;
    float best = 999999.0f;
    std::array<std::array<int, 2>, 4> best_pairs{};
    std::array<float, 5> best_c{};
    if (nv >= 3 && !pairs.empty()) {
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (pairs[k].m != 1) continue;
        for (std::size_t l = 0; l < pairs.size(); ++l) {
          if (pairs[l].m != 3 || l == k) continue;
          // A and B are edges 1 and 2 in unknown order, Cv and D are edges 3 and 4 likewise. The
          // angles of Cv with A and with B decide which is which.
          const int A = pairs[k].i, B = pairs[k].j, Cv = pairs[l].i, D = pairs[l].j;
          float c[5] = {0, ang(A, B), 0, 0, 0};
          const float F = ang(A, Cv), G = ang(B, Cv);
          const bool t1 = std::fabs(F - o[2]) < tol, t2 = std::fabs(F - o[4]) < tol;
          const bool t3 = std::fabs(G - o[2]) < tol, t4 = std::fabs(G - o[4]) < tol;
          if (!(t1 || t2 || t3 || t4)) continue;
          c[3] = ang(Cv, D);
          std::array<int, 2> j23{}, j41{};
          bool accepted = false;
          // A next to Cv through angle 2 makes A edge 2 and Cv edge 3, which leaves B as edge 1
          // and D as edge 4; their angle must then be the fourth. The other branches follow the
          // same reasoning with the roles exchanged, and the first test that holds decides.
          if (t1) {
            c[2] = F, c[4] = ang(D, B), j23 = {A, Cv}, j41 = {B, D};
            accepted = std::fabs(c[4] - o[4]) < tol;
          } else if (t2) {
            c[4] = F, c[2] = ang(D, B), j23 = {B, D}, j41 = {A, Cv};
            accepted = std::fabs(c[2] - o[2]) < tol;
          } else if (t3) {
            c[2] = G, c[4] = ang(D, A), j23 = {B, Cv}, j41 = {A, D};
            accepted = std::fabs(c[4] - o[4]) < tol;
          } else {
            c[4] = G, c[2] = ang(D, A), j23 = {A, D}, j41 = {B, Cv};
            accepted = std::fabs(c[2] - o[2]) < tol;
          }
          if (!accepted) continue;
          ++nsol;
          // Sum of the four deviations as a percentage of the 360 degrees: 0.5, 0.2, 0.3 and 0.8
          // add up to 1.8 and give 0.5.
          const float R = (std::fabs(c[1] - o[1]) + std::fabs(c[2] - o[2]) + std::fabs(c[3] - o[3]) +
                           std::fabs(c[4] - o[4])) * 100.0f / 360.0f;
          // Only an improvement of more than 0.001 is printed and kept, and it restarts the count
          // of equivalents. nsol counts every accepted solution, so printed numbers can skip: R of
          // 0.9, 1.2 and 0.5 shows solutions 1 and 3.
          if (R < best - 0.001f) {
            best = R, best_n = nsol, neq = 0;
            best_pairs = {std::array<int, 2>{A, B}, j23, std::array<int, 2>{Cv, D}, j41};
            for (int q = 1; q <= 4; ++q) best_c[q] = c[q];
            auto pv = [&](const std::array<int, 2>& p) {
              return ints(net.vind[p[0]], 3) + " --- " + ints(net.vind[p[1]], 3);
            };
            const std::vector<std::string> out{
                "",
                "   Sol# " + write_I(nsol, 5) + "    " + pv(best_pairs[0]) + write_F(c[1], 10, 3) +
                    "   R-factor(%)=" + write_F(R, 7, 3),
                "        " + std::string(9, ' ') + pv(j23) + write_F(c[2], 10, 3),
                "        " + std::string(9, ' ') + pv(best_pairs[2]) + write_F(c[3], 10, 3),
                "        " + std::string(9, ' ') + pv(j41) + write_F(c[4], 10, 3)};
            for (const auto& x : out) con.line(x);
            for (const auto& x : out) log << x << '\n';
          } else if (std::fabs(R - best) < 0.001f) {
            ++neq;
          }
        }
      }
    }
    // Without a solution best_pairs still holds zeros, so the round ends before the table is
    // written.
    if (nsol == 0) {
      con.line(" => NO solution! ... increase tolerance?");
      con.pause();
      continue;
    }
    const std::vector<std::string> out{
        "", " -> The best solution is that of number: " + write_I(best_n, 3) + " of R-Factor(%)=" + write_F(best, 7, 3),
        "    and " + write_I(neq, 2) + " additional equivalent solutions", "",
        "           u  v  w  ---  u  v  w   Angle(Obs)  Angle(Cal)    Obs-Cal", ""};
    for (const auto& x : out) con.line(x);
    for (const auto& x : out) log << x << '\n';
    for (int q = 0; q < 4; ++q) {
      const auto& p = best_pairs[q];
      both(calc, "   " + std::string(6, ' ') + ints(net.vind[p[0]], 3) + " --- " + ints(net.vind[p[1]], 3) +
                     write_F(o[q + 1], 12, 3) + write_F(best_c[q + 1], 12, 3) +
                     write_F(o[q + 1] - best_c[q + 1], 12, 3));
    }
    con.free(" ");
    con.pause();
  }
}

// ---- Zone planes.

void Zone_Planes_Special_Angles(Calculator& calc) {
  Console& con = calc.con;
  const char* title = "      Zone axis: list of zone planes and angles, special angles";
  const std::string rule = " " + std::string(68, '=');
  while (true) {
    title_block(con, "                   GENERAL CRYSTALLOGRAPHY CALCULATOR ", {title}, rule);
    if (!need_cell(calc)) return;
    IVec3 U{};
    Answer r = ask_plane(con, " => Enter the [uvw] indices of direction (<cr> for exit): ", U, false);
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    con.prompt(" => Enter the number of special inter-face angles to match (<cr> for exit): ");
    int n_angles = 0;
    {
      float x = 0.0f;
      if (!read_direct(con, x, " -> Error in n_angles ... retry!")) continue;
      // The count is read as a real number so that an answer such as 2.5 can be refused. Zero or a
      // negative count asks for no angles and no tolerance, and leaves out the second table.
      if (x != std::floor(x)) {
        con.line(" -> Error in n_angles ... retry!");
        con.pause();
        continue;
      }
      n_angles = static_cast<int>(x);
    }
    std::vector<float> special;
    float tol = 1.0f;
    bool ok = true;
    for (int i = 1; i <= n_angles && ok; ++i) {
      con.prompt(" => Enter the special angle : " + write_I(i, 2) + ": ");
      float a = 0.0f;
      ok = read_direct(con, a, " -> Error in the special angle ... retry!");
      special.push_back(a);
    }
    if (!ok) continue;
    if (n_angles >= 1) tol = read_tolerance(con);
    float dmin = 0.0f;
    r = ask_positive(con, " => Enter the minimum d-spacing of planes (<cr> for exit): ", " -> Error in dmin ... retry!",
                     dmin);
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    CM::Zone_Basis_Type zb;
    bool found = false;
    CM::Get_Basis_from_UVW(dmin, U, calc.geom_cell, zb, found);
    if (!found) {
      con.line(" => Problem in getting the basis in the reciprocal plane perpendicular to [" + ints(U, 3) + "]");
      continue;
    }
    if (!net_fits(con, zb, dmin, calc.geom_cell, false)) continue;
    std::ostream& log = calc.log();
    log << " " << '\n' << title << '\n' << rule << '\n' << " " << '\n';
    Net_Vector_List net;
    // dmin is a spacing, so the net holds the normals up to length 1/dmin.
    Get_Net_Vectors(zb.Vec1, zb.Vec2, dmin, calc.geom_cell, net, false);
    for (const char* l : {"    Face indices    Face indices     Normal Angle     Face Angle",
                          "    ============    ============     ============     =========="}) {
      log << l << '\n';
      con.line(l);
    }
    // A fitting pair kept for the second table: i and j are positions in net, k one in special. It
    // is stored because the first table is still being written when it is found.
    struct Match {
      float a;
      int i, j, k;
    };
    std::vector<Match> matches;
    for (int i = 0; i < net.nvec - 2; ++i)
      for (int j = i + 1; j < net.nvec; ++j) {
        const float t = Vector_Angle(net.vcart[i], net.vlen[i], net.vcart[j], net.vlen[j]);
        // The inner angle between two faces is the supplement of the angle between their normals:
        // normals 70.53 apart give faces at 109.47. The special angles are compared with this
        // value.
        const float A = 180.0f - t;
        both(calc, "    " + ints(net.vind[i], 4) + "    " + ints(net.vind[j], 4) + "      " + write_F(t, 10, 4) +
                       "      " + write_F(A, 10, 4));
        // There is no early exit, so a pair close to several special angles appears once for each.
        for (int k = 0; k < n_angles; ++k)
          if (std::fabs(A - special[k]) < tol) matches.push_back({A, i, j, k});
      }
    if (n_angles >= 1) {
      for (const char* l : {"", "    Special angles to compare with calculations",
                            "    ============    ============     ==============     ================",
                            "    Face indices    Face indices     Observed Angle     Calculated Angle",
                            "    ============    ============     ==============     ================"}) {
        con.line(l);
        log << l << '\n';
      }
      for (const auto& m : matches)
        both(calc, "    " + ints(net.vind[m.i], 4) + "    " + ints(net.vind[m.j], 4) + "       " +
                       write_F(special[m.k], 10, 4) + "       " + write_F(m.a, 10, 4));
    }
    con.free(" ");
    con.pause();
  }
}

// ---- Polygon.

void Index_Polygon_Edges(Calculator& calc) {
  Console& con = calc.con;
  const char* title = "      Zone axis: list of zone planes and angles";
  const std::string rule = " " + std::string(53, '=');
  while (true) {
    title_block(con, Title8, {title}, rule);
    if (!need_cell(calc)) return;
    IVec3 P{};
    Answer r = ask_plane(con, " => Enter the indices of plane (<cr> for exit): ", P);
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    con.prompt(" => Enter the number of edges (<cr> for exit): ");
    float xe = 0.0f;
    if (!read_direct(con, xe, " -> Error in nedges ... retry!")) continue;
    if (xe != std::floor(xe) || xe > 40.0f) {
      con.line(" -> Error in nedges ... retry!");
      con.pause();
      continue;
    }
    const int nedges = static_cast<int>(xe);
    // Element 0 is unused, so A[i] is the angle after edge i. The lower bound of zero keeps the
    // size valid when a negative count is typed.
    std::vector<float> A(static_cast<std::size_t>(std::max(nedges, 0)) + 1, 0.0f);
    bool ok = true;
    for (int i = 1; i <= nedges && ok; ++i) {
      con.prompt(" => Enter the angle between edge: " + write_I(i, 2) + " and edge " +
                 write_I(i == nedges ? 1 : i + 1, 2) + ": ");
      ok = read_direct(con, A[i], " -> Error in the angles ... retry!");
    }
    if (!ok) continue;
    float nmax = 0.0f;
    r = ask_positive(con, " => Enter the maximun distance in angstrom for n_uvw (<cr> for exit): ",
                     " -> Error in n_max ... retry!", nmax);
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    const float tol = read_tolerance(con);
    CM::Zone_Basis_Type zb;
    bool found = false;
    CM::Get_Basis_from_UVW(nmax, P, calc.geom_cell, zb, found, std::string("R"));
    con.line("  a1: " + ints(zb.Vec1, 4));
    con.line("  a2: " + ints(zb.Vec2, 4));
    if (!found) {
      con.line(" => Problem in getting the basis in the direct plane perpendicular to [" + ints(P, 3) + "]*");
      continue;
    }
    if (!net_fits(con, zb, nmax, calc.geom_cell, true)) continue;
    std::ostream& log = calc.log();
    log << " " << '\n' << title << '\n' << rule << '\n' << " " << '\n';
    Net_Vector_List net;
    Get_Net_Vectors(zb.Vec1, zb.Vec2, nmax, calc.geom_cell, net, true);
    for (const char* l : {"    Edge indices    Edge indices     Normal Angle    Compl. Angle",
                          "    ============    ============     ============     ==========="})
      con.line(l);
    for (const char* l : {"    Edge indices    Edge indices     Normal Angle    Compl. Angle",
                          "    ============    ============     ============     ==========="})
      log << l << '\n';
    // A numbered table row: two positions in net, their angle F and the number u of the observed
    // angle it fits.
    struct Pair {
      int i, j;
      float F;
      int u;
    };
    std::vector<Pair> pairs;
    // Reversing one edge vector changes the angle to its supplement, so either value may fit. For
    // an observed 120, F = 60.3 passes with tolerance 1, since 180 - 60.3 = 119.7.
    auto matches = [&](float F, int u) {
      return std::fabs(F - A[u]) < tol || std::fabs(180.0f - F - A[u]) < tol;
    };
    if (net.nvec >= 3)
      for (int i = 0; i < net.nvec - 2; ++i)
        for (int j = i + 1; j < net.nvec; ++j) {
          const float F = Vector_Angle(net.vcart[i], net.vlen[i], net.vcart[j], net.vlen[j]);
          for (int u = 1; u <= nedges; ++u) {
            if (!matches(F, u)) continue;
            if (pair_recorded(pairs, net, i, j)) continue;
            pairs.push_back({i, j, F, u});
            con.line("    " + ints(net.vind[i], 4) + "    " + ints(net.vind[j], 4) + "      " + write_F(F, 10, 4) +
                     "      " + write_F(180.0f - F, 10, 4) + "  #" + write_I(static_cast<long long>(pairs.size()), 5));
            break;
          }
        }
    // Chains of pairs following the observed angles around the polygon.
    std::vector<std::vector<int>> solutions;
    // A single angle needs no chaining, so each pair is a solution by itself.
    if (nedges == 1) {
      for (std::size_t t = 0; t < pairs.size(); ++t) solutions.push_back({static_cast<int>(t)});
    } else if (nedges > 1) {
      IVec3 S{}, X{};
      for (std::size_t t = 0; t < pairs.size(); ++t) {
        // Slots run from 1 to nedges and hold indices into pairs; slot 0 stays -1 and is left out
        // when the chain is stored.
        std::vector<int> chain(static_cast<std::size_t>(nedges) + 1, -1);
        chain[1] = static_cast<int>(t);
        // c is the number of pairs placed so far and k the observed angle fitted last; the chain
        // may start at whichever angle its first pair fits.
        int c = 1, k = pairs[t].u;
        IVec3 E1 = net.vind[pairs[t].i], E2 = net.vind[pairs[t].j];
        for (std::size_t q = 0; q < pairs.size(); ++q) {
          if (q == t) continue;
          const IVec3 p1 = net.vind[pairs[q].i], p2 = net.vind[pairs[q].j];
          // E1 and E2 are the vectors a new pair may attach to; a pair touching neither is passed
          // over.
          const bool p1_end = same(p1, E1) || same(p1, E2), p2_end = same(p2, E1) || same(p2, E2);
          if (!p1_end && !p2_end) continue;
          // Steps to the next observed angle, going round: with 4 edges, 4 is followed by 1. If
          // the candidate does not fit, the block below takes the step back so that the next one
          // is tested against the same angle.
          k = k % nedges + 1;
          if (!matches(pairs[q].F, k)) {
            k = k == 1 ? nedges : k - 1;
            continue;
          }
          if (c == 1) {
            const bool shares_first = same(p1, E1) || same(p2, E1);
            const bool shares_second = same(p1, E2) || same(p2, E2);
            // Attaching at one vector of the first pair leaves the other free; S remembers that
            // free vector, and the chain goes on from the new pair's far end.
            if (shares_second) S = E1;
            else if (shares_first) S = E2;
            const IVec3 nv = p1_end ? p2 : p1;
            E1 = E2 = nv;
          } else if (c == nedges - 2) {
            E1 = S;
            E2 = X;
          } else if (c == nedges) {
            if ((same(p1, E1) && same(p2, E2)) || (same(p1, E2) && same(p2, E1))) break;
            --c;
            continue;
          } else {
            if (p2_end) X = p1;
            else X = p2;
            E1 = E2 = X;
          }
          ++c;
          if (c > nedges) {
            c = nedges;
            break;
          }
          chain[static_cast<std::size_t>(c)] = static_cast<int>(q);
        }
        // Chains that ran out of pairs before reaching the number of edges are discarded.
        if (c == nedges) solutions.emplace_back(chain.begin() + 1, chain.end());
      }
    }
    con.line("");
    con.line("    List of solutions:");
    log << '\n' << "    List of solutions:" << '\n';
    for (std::size_t s = 0; s < solutions.size(); ++s) {
      std::string l = "    Solutions #" + write_I(static_cast<long long>(s + 1), 5) + ":";
      for (int p : solutions[s]) l += write_I(p + 1, 5);
      both(calc, l);
      for (int p : solutions[s])
        both(calc, std::string(16, ' ') + ints(net.vind[pairs[p].i], 3) + " --- " + ints(net.vind[pairs[p].j], 3) +
                       write_F(pairs[p].F, 10, 3));
    }
    con.line("");
    con.line("    Edge indices      n_uvw(Angstroms)");
    log << '\n' << "    Edge indices      n_uvw(Angstroms)" << '\n';
    // The whole net is listed with its lengths, including vectors that no pair or solution used.
    for (int i = 0; i < net.nvec; ++i)
      both(calc, "    " + ints(net.vind[i], 4) + "    " + write_F(net.vlen[i], 10, 3));
    con.line(" ");
    con.pause();
  }
}

}  // namespace TELK_Calculator
