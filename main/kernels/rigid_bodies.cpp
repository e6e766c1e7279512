/*
 * Places the atoms of rigid-body phases from their group parameters and keeps the result with each
 * phase. gather copies a phase into doubles, place walks its atoms in order and computes positions
 * and betas, and build packs the outcome and adds derivative links by running place again on
 * shifted copies. Set_Rigid_Body_Groups is the set-up: it converts units, builds, and writes the
 * rewritten parameters back. Ensure_Rigid_Bodies later rebuilds the phases whose key no longer
 * matches their parameters, while Rigid_Bodies_Of serves callers with a const model. A key must be
 * taken after write_back, because placement changes some of the slots it covers.
 */
#include "main/kernels/rigid_bodies.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/kernels/rigid_molecules.h"
#include "main/model/job_error.h"

namespace Structure_Kernels {

namespace {

namespace fio = fortran_io;
using D3 = std::array<double, 3>;
using DM3 = std::array<D3, 3>;

// 2 pi^2, the factor between mean-square displacements U and betas.
constexpr double two_pi2 = 19.739208802178716;
constexpr double to_rad = 0.017453292519943295;

// What the placement reads of a phase, as doubles; the placement rewrites it
// as the groups ask (positions, frame groups, satellite origins, S22).
struct Phase_Input {
  // Kept in double because links takes differences over steps of 1e-5, which single precision
  // would drown in rounding.
  std::vector<std::array<double, 19>> P;  // [atom][slot 0..18], slot 0 unused
  // How P9 to P11 are read: 1 Cartesian, 2 cylindrical, any other value spherical.
  std::vector<int> Kind;
  std::vector<std::string> Label, Typ;
  std::vector<double> Tls;  // phase parameters 98.. of pattern 1
  DM3 M{}, C{};             // Cartesian to crystal, crystal to Cartesian
  int Cry = 0, Offset = 0;
  int Group_Offset = 0;     // groups of the earlier rigid-body phases: numbers run on across phases
};

// Result of one placement, indexed by the atom's 0-based place in the phase. Pos holds crystal
// coordinates; Internal holds r, theta and phi whatever kind the atom was given in.
struct Placed {
  std::vector<D3> Pos;
  std::vector<std::array<double, 6>> Beta;
  std::vector<D3> Internal;
  std::vector<Run_Model::Rigid_Build::Group> Groups;
};

// Working state of one group while its phase is placed. Ref is the 0-based index of the main
// group, and Tls_Base the 0-based start of its tensors in Phase_Input::Tls; -1 means none for
// both. V and W stay global 1-based atom numbers.
struct Group {
  int Option = 1, Ipg = 0, Head = 0, Ref = -1, Tls_Base = -1;
  std::string Prefix;
  double Theta = 0, Phi = 0, Chi = 0;
  D3 Origin{};
  DM3 E{};
  std::array<double, 6> T{}, L{};
  DM3 S{};
  D3 Com{};    // centre of mass, offset from the origin
  D3 Lever{};  // satellite: offset of its origin from the main group's origin
  int V = 0, W = 0;
  double Mass = 0;
  bool Frame = false;
  bool No_Mass = false;  // a search met a species without mass: no centre of mass
  std::vector<int> Atoms;
};

D3 mul(const DM3& A, const D3& v) {
  D3 r{};
  for (int i = 0; i < 3; ++i) r[i] = A[i][0] * v[0] + A[i][1] * v[1] + A[i][2] * v[2];
  return r;
}

DM3 to_d(const TELK_Crystal_Metrics::Mat3& A) {
  DM3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = A[i][j];
  return r;
}

// Rz(phi) Ry(theta) Rz(chi).
DM3 euler(double t, double p, double x) {
  // The arguments come in the order theta, phi, chi, although the product starts with phi. The
  // third column is the group's own z axis, (st cp, st sp, ct), so the polar angles of a direction
  // can serve directly as Theta and Phi.
  const double ct = std::cos(t), st = std::sin(t), cp = std::cos(p), sp = std::sin(p), cx = std::cos(x), sx = std::sin(x);
  return DM3{{{ct * cp * cx - sp * sx, -ct * cp * sx - sp * cx, st * cp},
              {ct * sp * cx + cp * sx, -ct * sp * sx + cp * cx, st * sp},
              {-st * cx, st * sx, ct}}};
}

// The unrotated vector of a group atom from P9..P11 by its KIND.
D3 internal_vector(const std::array<double, 19>& p, int kind) {
  // Kind 1 is Cartesian, kind 2 is radius, azimuth and height, and the rest are r, theta, phi. As
  // kind 2, (2, pi/2, 1) becomes (0, 2, 1).
  if (kind == 1) return {p[9], p[10], p[11]};
  if (kind == 2) return {p[9] * std::cos(p[10]), p[9] * std::sin(p[10]), p[11]};
  const double r = p[9], t = p[10], f = p[11];
  return {r * std::sin(t) * std::cos(f), r * std::sin(t) * std::sin(f), r * std::cos(t)};
}

// Inverse of the spherical case of internal_vector. A vector of no length gets zero angles, which
// avoids a division by zero; f lies between -pi and pi.
void spherical(const D3& w, double& r, double& t, double& f) {
  r = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  if (r < 1e-12) {
    t = f = 0;
    return;
  }
  t = std::acos(std::clamp(w[2] / r, -1.0, 1.0));
  f = std::atan2(w[1], w[0]);
}

std::string atom_text(const Phase_Input& in, int j) { return "atom " + text::strip(in.Label[static_cast<std::size_t>(j)]); }

// A fault of the groups: the screen lines written before the stop, and the
// stop text.  `atom` (0-based, -1 for none) is named on a detail line when
// the lines do not name it.
struct Fault {
  std::vector<std::string> lines;
  std::string box;
  int atom = -1;
  // Only the stop text decides whether there is a fault, so a Fault with lines but no box would
  // pass as success.
  bool empty() const { return box.empty(); }
};

Fault fault(const std::string& box) { return Fault{{}, box, -1}; }
Fault fault(std::vector<std::string> lines, const std::string& box, int atom) { return Fault{std::move(lines), box, atom}; }

// The option word of a group head: option and its second integer; empty
// error when it reads.
std::string option_word(double p6, int& option, int& e) {
  option = static_cast<int>(p6);  // toward zero: the decimals are the second integer
  // Rounded because the decimals are not exact in binary: P6 = 2.03 gives option 2 and e = 3, and
  // so does -2.03 with option -2. A value such as 1.999 rounds to 100 and is rejected below.
  e = static_cast<int>(std::lround(std::fabs(p6 - option) * 100.0));
  if (e >= 50) return "its P6 has decimals of .50 or more (write option + n/100 with n below 50)";
  return {};
}

// Mass of the species text's first two characters.
bool species_mass(const std::string& typ, double& m) {
  // The lookup rewrites the symbol it is given, so it works on a copy. An unknown species leaves m
  // at 0 and returns false.
  std::string s = text::fit(typ, 2);
  float f = 0;
  int err = 0;
  Element_Mass(s, f, err);
  m = f;
  return err == 0;
}

void tls_tensors(Group& g, const std::vector<double>& tls, int base) {
  // k counts the group's parameters from 1; one beyond the end of the list reads as 0.
  const auto p = [&](int k) { return base + k - 1 < static_cast<int>(tls.size()) ? tls[static_cast<std::size_t>(base + k - 1)] : 0.0; };
  for (int k = 0; k < 6; ++k) g.T[static_cast<std::size_t>(k)] = p(1 + k), g.L[static_cast<std::size_t>(k)] = p(7 + k);
  // S is kept traceless, so parameter 14 is never read: S11 = 0.01 and S33 = 0.02 give S22 =
  // -0.03. Parameters 16 to 21 follow in the order S12, S13, S23, S21, S31, S32.
  const double s11 = p(13), s33 = p(15), s22 = -(s11 + s33);
  g.S = DM3{{{s11, p(16), p(17)}, {p(19), s22, p(18)}, {p(20), p(21), s33}}};
}

// A molecule: its Z-matrix atoms, rotated and shifted.
Fault place_molecule(Phase_Input& in, const Group& g, Placed& out) {
  const std::size_t n = g.Atoms.size();
  std::vector<std::array<double, 3>> z(n);
  std::vector<std::array<int, 3>> conn(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = in.P[static_cast<std::size_t>(g.Atoms[i])];
    z[i] = {p[9], p[10], p[11]};
    // The first atom has no connections: as the group head, its P6 to P8 hold the option word and
    // two angles instead.
    if (i > 0)
      conn[i] = {static_cast<int>(std::lround(p[6])), static_cast<int>(std::lround(p[7])), static_cast<int>(std::lround(p[8]))};
  }
  std::vector<std::array<double, 3>> xyz;
  const std::string err = Rigid_Molecules::Zmatrix_Positions(z, conn, xyz);
  if (!err.empty()) {
    // The message numbers the atom within the molecule: name it.
    std::string e = err;
    const auto at = e.find("atom #");
    if (at != std::string::npos) {
      const int k = std::atoi(e.c_str() + at + 6);
      if (k >= 1 && k <= static_cast<int>(n)) e = e.substr(0, at) + atom_text(in, g.Atoms[static_cast<std::size_t>(k - 1)]) + e.substr(e.find(':', at));
    }
    return fault("molecule " + text::strip(g.Prefix) + ": " + e);
  }
  for (std::size_t i = 0; i < n; ++i) {
    // The rotation acts on Cartesian coordinates; only then does M turn them into crystal
    // coordinates, in which the origin is given.
    const D3 c = mul(g.E, xyz[i]);
    const D3 f = mul(in.M, c);
    auto& pos = out.Pos[static_cast<std::size_t>(g.Atoms[i])];
    for (int k = 0; k < 3; ++k) pos[k] = f[k] + g.Origin[k];
  }
  return {};
}

// A group head: option word, angles, origin, TLS tensors, satellite or frame.
Fault start_group(Phase_Input& in, int j, const std::string& prefix, std::vector<Group>& groups,
                        const std::vector<int>& group_of, const std::vector<D3>& cart, const Placed& out, int& tls_next) {
  auto& p = in.P[static_cast<std::size_t>(j)];
  Group g;
  g.Head = j, g.Prefix = prefix;
  // For |Cry| of 2 or more the sign of P6 is dropped, and the change reaches the model when the
  // caller writes back.
  if (std::abs(in.Cry) >= 2) p[6] = std::fabs(p[6]);
  int e = 0;
  if (const std::string w = option_word(p[6], g.Option, e); !w.empty()) return fault(atom_text(in, j) + ": " + w);
  g.Ipg = e;
  // A P6 whose integer part is 0 means a standard group, and the slot is normalised to 1.
  if (g.Option == 0) g.Option = 1, p[6] = 1.0;
  const int o = std::abs(g.Option);
  g.Theta = p[7], g.Phi = p[8], g.Chi = p[15];
  g.Origin = {p[12], p[13], p[14]};
  // Each TLS group takes the next 21 phase parameters in order of appearance. The second one
  // starts at index 21, so its derived S22 goes to index 34, which is phase parameter 132.
  if (o == 5) {
    g.Tls_Base = tls_next;
    if (tls_next + 21 > static_cast<int>(in.Tls.size()))
      return fault(atom_text(in, j) + ": a TLS group needs 21 further phase parameters (Furth) of its own");
    tls_tensors(g, in.Tls, tls_next);
    in.Tls[static_cast<std::size_t>(tls_next + 13)] = g.S[1][1];  // S22 = -(S11 + S33)
    tls_next += 21;
  } else if (o == 2) {
    // Satellite: origin on atom V of reference group e, orientation from V - W
    // or from the reference group.
    g.Ipg = 0;
    // P16 packs two global atom numbers as V + W/100. With 12.07 and an Offset of 4, V = 12 and W
    // = 7 give v = 7 and w = 2. Decimals above .50 round V up and make W negative, which is
    // rejected below.
    const int V = static_cast<int>(std::lround(p[16]));
    const int W = static_cast<int>(std::lround((p[16] - V) * 100.0));
    const int v = V - in.Offset - 1, w = W - in.Offset - 1;
    // Group numbers run on across the phases: e counts the groups of the
    // earlier rigid-body phases too.  A reference group numbered as this one
    // or above is not before the satellite; one of an earlier phase, one that
    // is itself a satellite, or one that does not hold atom V, is not correct.
    const int b = static_cast<int>(groups.size()) + 1;
    // With 3 groups in earlier rigid phases, P6 = 2.05 gives e = 2, the second group of this
    // phase.
    e -= in.Group_Offset;
    if (e >= b) return fault({}, "Put Main Group before its satellites", j);
    if (e < 1 || groups[static_cast<std::size_t>(e - 1)].Ref >= 0 || v < 0 || v >= j ||
        group_of[static_cast<std::size_t>(v)] != e - 1)
      return fault({" => The satellite group No" + fio::write_I(in.Group_Offset + b, 2) + " has not a reference group",
                    "   or the reference group is not correct"},
                   " Satellite group without ref. group", j);
    const Group& r = groups[static_cast<std::size_t>(e - 1)];
    if (W < 0 || (W != 0 && (w < 0 || w >= j)))
      return fault(atom_text(in, j) + ": its second reference atom" + fio::write_I(W, 4) + " is not an earlier atom");
    g.Ref = e - 1, g.V = V, g.W = W;
    // Atom V comes earlier in the phase, so its position is already final here. This is why
    // satellites must follow their main group.
    g.Origin = out.Pos[static_cast<std::size_t>(v)];
    // Cartesian offset of V from the main group's origin. It later brings the satellite's atoms
    // onto the main group's origin for the centre of mass and the TLS lever arm.
    g.Lever = cart[static_cast<std::size_t>(v)];
    // With a second atom, the satellite's z axis points from W to V; without one, it copies Theta
    // and Phi of the reference group. Chi remains the satellite's own P15 in both cases.
    if (W != 0) {
      D3 d{};
      for (int k = 0; k < 3; ++k) d[k] = out.Pos[static_cast<std::size_t>(v)][k] - out.Pos[static_cast<std::size_t>(w)][k];
      double rr = 0;
      spherical(mul(in.C, d), rr, g.Theta, g.Phi);
    } else {
      g.Theta = r.Theta, g.Phi = r.Phi;
    }
    // The derived origin and angles replace the input values, so values typed into these slots
    // have no effect on a satellite.
    p[12] = g.Origin[0], p[13] = g.Origin[1], p[14] = g.Origin[2];
    p[7] = g.Theta, p[8] = g.Phi;
    // The satellite shares its main group's tensors; -1 carries over when there are none.
    g.Tls_Base = r.Tls_Base;
  } else if (o == 3) {
    // Frame group: angles from X1 = (x, y, z), X2 = P9..P11 and the origin;
    // it becomes a standard group with spherical internal coordinates.
    TELK_Crystal_Metrics::Mat3 Cf{}, F{};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) Cf[a][b] = static_cast<float>(in.C[a][b]);
    const auto f3 = [&](int s) { return TELK_Crystal_Metrics::Vec3{static_cast<float>(p[s]), static_cast<float>(p[s + 1]), static_cast<float>(p[s + 2])}; };
    float ph = 0, th = 0, ch = 0;
    // The geometry library reports failure through a shared flag, which has to be cleared before
    // the call so that an earlier error is not read as this one.
    TELK_Geometry_Calc::Init_Err_Geometry();
    TELK_Geometry_Calc::Get_Euler_From_Frame(f3(1), f3(9), f3(12), Cf, ph, th, ch, &F);
    if (TELK_Geometry_Calc::Err_Geometry)
      return fault(atom_text(in, j) + ": the three points of its frame do not span a plane");
    g.Theta = th, g.Phi = ph, g.Chi = ch;
    g.Frame = true;
    p[7] = th, p[8] = ph, p[15] = ch;
    // Rewriting P6 to 1 or -1 makes the conversion happen once: after write_back the next
    // placement sees a standard group and does not look for a frame again.
    g.Option = p[6] < 0 ? -1 : 1;
    p[6] = g.Option;
  } else if (o != 1 && o != 4) {
    return fault({" => Group No" + fio::write_I(in.Group_Offset + static_cast<int>(groups.size()) + 1, 2) + " unknown option"},
                 " abs(P6) must be equal to: 1, 2, 3, 4 OR 5", j);
  }
  g.E = euler(g.Theta, g.Phi, g.Chi);
  groups.push_back(g);
  return {};
}

// The first pass of the set-up: every atom placed, in order.
Fault place(Phase_Input& in, Placed& out) {
  const int nat = static_cast<int>(in.P.size());
  out.Pos.assign(static_cast<std::size_t>(nat), D3{});
  out.Beta.assign(static_cast<std::size_t>(nat), {});
  out.Internal.assign(static_cast<std::size_t>(nat), D3{});
  std::vector<Group> groups;
  std::vector<int> group_of(static_cast<std::size_t>(nat), -1);
  std::vector<D3> cart(static_cast<std::size_t>(nat), D3{});  // offset from the group origin
  // Running start of the next unclaimed TLS block, moved on by start_group.
  int tls_next = 0;
  for (int j = 0; j < nat; ++j) {
    auto& p = in.P[static_cast<std::size_t>(j)];
    std::string prefix;
    int seq = 0;
    Split_Label(in.Label[static_cast<std::size_t>(j)], 6, prefix, seq);
    // A sequence number of 0 in the label marks a free atom, which keeps its own position and the
    // betas in P13 to P18.
    if (seq == 0) {
      out.Pos[static_cast<std::size_t>(j)] = {p[1], p[2], p[3]};
      for (int k = 0; k < 6; ++k) out.Beta[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] = p[13 + k];
      continue;
    }
    if (seq == 1) {
      // Number 1 opens a group. Higher numbers need not be consecutive, but the atom just before
      // must belong to the newest group, so each group is one unbroken run of atoms.
      if (Fault e = start_group(in, j, prefix, groups, group_of, cart, out, tls_next); !e.empty()) return e;
    } else if (groups.empty() || j == 0 || group_of[static_cast<std::size_t>(j - 1)] != static_cast<int>(groups.size()) - 1) {
      return fault(atom_text(in, j) + ": a group atom that does not follow the first atom of its group");
    }
    const int b = static_cast<int>(groups.size()) - 1;
    Group& g = groups[static_cast<std::size_t>(b)];
    if (prefix != g.Prefix)
      return fault({" =>PB : Atoms in a group must have the same label i.e \"" + text::fit(g.Prefix, 2) + "\""},
                   "  Atoms in a group must have the same label", j);
    group_of[static_cast<std::size_t>(j)] = b;
    g.Atoms.push_back(j);
    // Molecules wait until the loop is over, because their connections need the complete atom
    // list.
    if (std::abs(g.Option) == 4) continue;
    auto& kind = in.Kind[static_cast<std::size_t>(j)];
    if (g.Frame) {
      // Internal coordinates from the atom's position in the frame.
      const auto& h = in.P[static_cast<std::size_t>(g.Head)];
      D3 d{};
      for (int k = 0; k < 3; ++k) d[k] = p[1 + k] - h[12 + k];
      const D3 c = mul(in.C, d);
      D3 w{};
      // Multiplying by the transpose of E undoes the group rotation, giving coordinates in the
      // group's own axes.
      for (int a = 0; a < 3; ++a) w[a] = g.E[0][a] * c[0] + g.E[1][a] * c[1] + g.E[2][a] * c[2];
      spherical(w, p[9], p[10], p[11]);
      // The slots now hold r, theta and phi, so the kind must say spherical, or the next lines
      // would misread them.
      kind = 0;
    }
    const D3 u = internal_vector(p, kind);
    auto& in3 = out.Internal[static_cast<std::size_t>(j)];
    spherical(u, in3[0], in3[1], in3[2]);
    const D3 c = mul(g.E, u);
    cart[static_cast<std::size_t>(j)] = c;
    const D3 f = mul(in.M, c);
    for (int k = 0; k < 3; ++k) out.Pos[static_cast<std::size_t>(j)][k] = f[k] + g.Origin[k];
    // Centre of mass of a group whose IPG is 1 (satellites add to their main group).
    Group& mg = groups[static_cast<std::size_t>(g.Ref >= 0 ? g.Ref : b)];
    if (mg.Ipg == 1 && !mg.No_Mass) {
      double mass = 0;
      if (!species_mass(in.Typ[static_cast<std::size_t>(j)], mass)) {
        // The searches place the groups without masses: no stop there.
        if (std::abs(in.Cry) >= 2) {
          // The flag keeps later atoms from restarting the sum with part of the group. The TLS
          // centre falls back to the origin, and this atom's position is already stored.
          mg.No_Mass = true, mg.Mass = 0, mg.Com = {};
          continue;
        }
        return fault({" => Undefined atom : " + text::fit(in.Typ[static_cast<std::size_t>(j)], 4) + " in centre of mass calculations"},
                     " Problem with IPG=1 option", j);
      }
      D3 r = c;
      for (int k = 0; k < 3; ++k) r[k] += g.Lever[k];
      // Running weighted mean: a mass of 12 at 0 followed by 16 at 1.2 gives 19.2 / 28 = 0.686. It
      // must come before the total mass is raised.
      for (int k = 0; k < 3; ++k) mg.Com[k] = (mg.Com[k] * mg.Mass + r[k] * mass) / (mg.Mass + mass);
      mg.Mass += mass;
    }
  }
  for (const auto& g : groups)
    if (std::abs(g.Option) == 4)
      if (Fault e = place_molecule(in, g, out); !e.empty()) return e;
  // TLS betas, the lever arm from the TLS centre (the centre of mass when
  // IPG is 1, else the group origin).
  TELK_Crystal_Metrics::Mat3 Mf{};
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) Mf[a][c] = static_cast<float>(in.M[a][c]);
  // A separate pass, because a main group's centre of mass is complete only after its last
  // satellite atom.
  for (int j = 0; j < nat; ++j) {
    const int b = group_of[static_cast<std::size_t>(j)];
    if (b < 0) continue;
    const Group& g = groups[static_cast<std::size_t>(b)];
    // Atoms of groups without tensors, and of molecules, keep the zero betas assigned at the
    // start.
    if (g.Tls_Base < 0 || std::abs(g.Option) == 4) continue;
    const Group& t = g.Ref >= 0 ? groups[static_cast<std::size_t>(g.Ref)] : g;
    D3 r = cart[static_cast<std::size_t>(j)];
    // Lever is zero except in satellites, and Com is zero unless masses were summed, so one
    // expression covers every case.
    for (int k = 0; k < 3; ++k) r[k] += g.Lever[k] - t.Com[k];
    out.Beta[static_cast<std::size_t>(j)] = Beta_From_U(Mf, Tls_U(t.T, t.L, t.S, r));
  }
  for (int j = 0; j < nat; ++j)
    if (group_of[static_cast<std::size_t>(j)] >= 0)
      for (int k = 0; k < 3; ++k) in.P[static_cast<std::size_t>(j)][1 + k] = out.Pos[static_cast<std::size_t>(j)][k];
  out.Groups.clear();
  for (const auto& g : groups) {
    Run_Model::Rigid_Build::Group r;
    // Atom and group indices become 1-based on the way out, so a Ref of 0 means no main group.
    r.Head = g.Head + 1, r.Option = g.Option, r.Ipg = g.Ipg, r.Ref = g.Ref + 1, r.V = g.V, r.W = g.W;
    r.Frame = g.Frame, r.Tls = std::abs(g.Option) == 5, r.Prefix = g.Prefix;
    r.Theta = static_cast<float>(g.Theta), r.Phi = static_cast<float>(g.Phi), r.Chi = static_cast<float>(g.Chi);
    r.Mass = static_cast<float>(g.Mass);
    for (int k = 0; k < 3; ++k) r.Origin[k] = static_cast<float>(g.Origin[k]), r.Com[k] = static_cast<float>(g.Com[k]);
    for (int k = 0; k < 6; ++k) r.T[k] = static_cast<float>(g.T[k]), r.L[k] = static_cast<float>(g.L[k]);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) r.S[a][b] = static_cast<float>(g.S[a][b]);
    out.Groups.push_back(r);
  }
  return {};
}


// The groups of the rigid-body phases before `phase`: the first atoms of
// their groups.
int groups_before(const Control_File_Model& m, int phase) {
  int n = 0;
  for (int p = 1; p < phase; ++p) {
    if (!Rigid_Phase(m.Phase(p))) continue;
    const int off = m.Atom_Offset(p);
    // Only heads are counted, by the same label test as in place, so that numbering agrees across
    // phases.
    for (int j = 1; j <= m.Phase(p).Nat; ++j) {
      std::string prefix;
      int seq = 0;
      Split_Label(m.Atom(off + j).Atom_Lab, 6, prefix, seq);
      if (seq == 1) ++n;
    }
  }
  return n;
}

Phase_Input gather(const Control_File_Model& m, int phase) {
  const auto& ph = m.Phase(phase);
  Phase_Input in;
  in.Offset = m.Atom_Offset(phase);
  in.Group_Offset = groups_before(m, phase);
  in.Cry = m.Cry;
  in.M = to_d(ph.Cell_Rec.Orth_Cr_cel), in.C = to_d(ph.Cell_Rec.Cr_Orth_cel);
  const int nat = std::max(ph.Nat, 0);
  in.P.assign(static_cast<std::size_t>(nat), {});
  in.Kind.assign(static_cast<std::size_t>(nat), 0);
  in.Label.resize(static_cast<std::size_t>(nat)), in.Typ.resize(static_cast<std::size_t>(nat));
  for (int j = 1; j <= nat; ++j) {
    const auto& a = m.Atom(in.Offset + j);
    const auto k = static_cast<std::size_t>(j - 1);
    // Slots keep their 1-based numbers here, which leaves element 0 unused.
    for (int s = 1; s <= 18; ++s) in.P[k][static_cast<std::size_t>(s)] = a.Slots.Par(s);
    in.Kind[k] = a.Mag, in.Label[k] = a.Atom_Lab, in.Typ[k] = a.Atom_Typ;
  }
  if (m.Npatt >= 1 && ph.Furth > 0) {
    // Tensors come from pattern 1 alone, whichever pattern is being computed.
    const auto& sl = m.In_Pattern(phase, 1).Slots;
    for (int f = 1; f <= ph.Furth; ++f) in.Tls.push_back(sl.Par(97 + f));
  }
  return in;
}

// Everything the placement reads of a phase, value by value, to `put`.
template <class Put>
void key_values(const Control_File_Model& m, int phase, Put&& put) {
  const auto& ph = m.Phase(phase);
  const int off = m.Atom_Offset(phase);
  // The layout is 4 header values, 9 matrix elements, 35 values per atom and 3 per phase
  // parameter. key_matches walks the same layout by hand, so a change here needs the same change
  // there.
  put(static_cast<float>(off)), put(static_cast<float>(ph.Nat)), put(static_cast<float>(m.Cry)), put(static_cast<float>(ph.Furth));
  for (const auto& row : ph.Cell_Rec.Orth_Cr_cel)
    for (float v : row) put(v);
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    put(static_cast<float>(a.Mag));
    // B and occupancy are read by the kernels themselves; the codes matter
    // where group parameters are.
    for (int s : {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}) put(a.Slots.Par(s));
    // Code and number of each slot alternate, which gives 18 values per atom after its kind and
    // its 16 slot values.
    for (int s = 7; s <= 15; ++s) put(a.Slots.Code(s)), put(static_cast<float>(a.Slots.Num(s)));
  }
  if (m.Npatt >= 1 && ph.Furth > 0) {
    const auto& sl = m.In_Pattern(phase, 1).Slots;
    for (int f = 1; f <= ph.Furth; ++f) put(sl.Par(97 + f)), put(sl.Code(97 + f)), put(static_cast<float>(sl.Num(97 + f)));
  }
}

std::vector<float> rigid_key(const Control_File_Model& m, int phase) {
  std::vector<float> k;
  key_values(m, phase, [&](float v) { k.push_back(v); });
  return k;
}

// The key compared in place, in the order `key_values` lays it out: a kernel
// asks once per reflection, so this reads the slots without building anything.
bool key_matches(const Control_File_Model& m, int phase, const std::vector<float>& key, bool links = true) {
  static constexpr int value_slots[] = {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const auto& ph = m.Phase(phase);
  const int off = m.Atom_Offset(phase), nat = std::max(ph.Nat, 0);
  const bool tls = m.Npatt >= 1 && ph.Furth > 0;
  // Two atoms and 21 phase parameters make 13 + 70 + 63 = 146. A phase not yet built has an empty
  // key and fails on the size alone, so nothing beyond its end is read.
  const std::size_t size = 13 + static_cast<std::size_t>(nat) * 35 + (tls ? 3 * static_cast<std::size_t>(ph.Furth) : 0);
  if (key.size() != size) return false;
  const float* k = key.data();
  bool same = k[0] == static_cast<float>(off) && k[1] == static_cast<float>(ph.Nat) && k[2] == static_cast<float>(m.Cry) &&
              k[3] == static_cast<float>(ph.Furth);
  k += 4;
  // After a mismatch k stops advancing, which does no harm because the loops below then read
  // nothing more.
  for (const auto& row : ph.Cell_Rec.Orth_Cr_cel)
    for (float v : row) same = same && *k++ == v;
  // Bits compared: one chain of ors, no branch per value.
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (int j = 1; j <= nat && same; ++j) {
    const auto& a = m.Atom(off + j);
    const auto& sl = a.Slots;
    std::uint32_t diff = bits(*k++) ^ bits(static_cast<float>(a.Mag));
    const auto values = [&] {
      for (int s : value_slots) diff |= bits(*k++) ^ bits(sl.Par(s));
    };
    // Split so that the common case reads the slots unchecked.
    if (sl.Size() >= 18) values();
    else values();
    // Codes and numbers matter to the links only.
    for (int s = 7; s <= 15 && links; ++s)
      diff |= (bits(k[2 * (s - 7)]) ^ bits(sl.Code(s))) | (bits(k[2 * (s - 7) + 1]) ^ bits(static_cast<float>(sl.Num(s))));
    // Codes and numbers are stepped over even when links is false, or the next atom would be
    // compared with the wrong part of the key.
    k += 18;
    same = diff == 0;
  }
  if (same && tls) {
    const auto& sl = m.In_Pattern(phase, 1).Slots;
    for (int f = 1; f <= ph.Furth && same; ++f, k += 3)
      same = k[0] == sl.Par(97 + f) && (!links || (k[1] == sl.Code(97 + f) && k[2] == static_cast<float>(sl.Num(97 + f))));
  }
  return same;
}

// Writes what the placement rewrote back into the model.
void write_back(Control_File_Model& m, int phase, const Phase_Input& in) {
  const auto& ph = m.Phase(phase);
  for (int j = 1; j <= ph.Nat; ++j) {
    auto& a = m.Atom(in.Offset + j);
    const auto k = static_cast<std::size_t>(j - 1);
    // Covers positions, angles, origins and internal coordinates. Computed betas are not written
    // to the slots; they are kept in Rigid_Build::Beta.
    for (int s = 1; s <= 18; ++s) {
      const float v = static_cast<float>(in.P[k][static_cast<std::size_t>(s)]);
      if (a.Slots.Par(s) != v) a.Slots.Par(s) = v;
    }
    a.Mag = in.Kind[k];
  }
  if (m.Npatt >= 1)
    for (int f = 1; f <= ph.Furth && f <= static_cast<int>(in.Tls.size()); ++f)
      m.In_Pattern(phase, 1).Slots.Par(97 + f) = static_cast<float>(in.Tls[static_cast<std::size_t>(f - 1)]);
}

void fill(Run_Model::Rigid_Build& b, const Placed& out) {
  b.Groups = out.Groups;
  b.Internal.resize(out.Internal.size());
  for (std::size_t j = 0; j < out.Internal.size(); ++j)
    for (int k = 0; k < 3; ++k) b.Internal[j][k] = static_cast<float>(out.Internal[j][k]);
  b.Pos.resize(out.Pos.size()), b.Beta.resize(out.Beta.size());
  for (std::size_t j = 0; j < out.Pos.size(); ++j) {
    for (int k = 0; k < 3; ++k) b.Pos[j][k] = static_cast<float>(out.Pos[j][k]);
    for (int k = 0; k < 6; ++k) b.Beta[j][static_cast<std::size_t>(k)] = static_cast<float>(out.Beta[j][static_cast<std::size_t>(k)]);
  }
}

// Links of every refined group parameter: central differences of the placement.
void links(const Control_File_Model& m, int phase, const Phase_Input& base, Run_Model::Rigid_Build& b) {
  // The error of a central difference falls with h squared, so this step is small enough while
  // staying far above double rounding.
  constexpr double h = 1e-5;
  const auto& ph = m.Phase(phase);
  b.Links.assign(base.P.size(), {});
  // Every refined parameter costs two full placements, each on a fresh copy because place rewrites
  // its input. If either side faults, the parameter gets no links.
  const auto add = [&](int num, float code, const auto& perturb) {
    if (num == 0) return;
    Phase_Input up = base, down = base;
    Placed pu, pd;
    perturb(up, h), perturb(down, -h);
    if (!place(up, pu).empty() || !place(down, pd).empty()) return;
    for (std::size_t j = 0; j < base.P.size(); ++j) {
      // Components 0 to 2 are the position and 3 to 8 the betas. All atoms are tested, not just
      // the group's own, since turning a main group also moves its satellites.
      for (int c = 0; c < 9; ++c) {
        const double d = c < 3 ? (pu.Pos[j][static_cast<std::size_t>(c)] - pd.Pos[j][static_cast<std::size_t>(c)]) / (2 * h)
                               : (pu.Beta[j][static_cast<std::size_t>(c - 3)] - pd.Beta[j][static_cast<std::size_t>(c - 3)]) / (2 * h);
        // Dropping zeros keeps the lists short. It also leaves out slots that placement
        // overwrites, such as a satellite's origin.
        if (std::fabs(d) > 1e-12) b.Links[j].push_back({num, code, c, static_cast<float>(d)});
      }
    }
  };
  for (std::size_t j = 0; j < base.P.size(); ++j) {
    std::string prefix;
    int seq = 0;
    Split_Label(base.Label[j], 6, prefix, seq);
    if (seq == 0) continue;
    const auto& sl = m.Atom(base.Offset + static_cast<int>(j) + 1).Slots;
    for (int s : {7, 8, 9, 10, 11, 12, 13, 14, 15}) {
      // Angles and origin belong to the head alone; further atoms contribute only their internal
      // coordinates P9 to P11.
      if (seq > 1 && (s < 9 || s > 11)) continue;
      add(sl.Num(s), sl.Code(s), [&](Phase_Input& in, double d) { in.P[j][static_cast<std::size_t>(s)] += d; });
    }
  }
  if (m.Npatt >= 1)
    for (int f = 1; f <= ph.Furth && f <= static_cast<int>(base.Tls.size()); ++f) {
      const auto& sl = m.In_Pattern(phase, 1).Slots;
      // The derived S22 is never read by the placement, so a shift of it yields no link.
      add(sl.Num(97 + f), sl.Code(97 + f), [&](Phase_Input& in, double d) { in.Tls[static_cast<std::size_t>(f - 1)] += d; });
    }
}

std::string phase_tail(int phase) { return " (phase" + fio::write_I(phase, 3) + ")"; }

// place modifies in, so after success the caller holds the rewritten parameters and decides
// whether they go back to the model. On a fault only the error texts are filled, and positions
// stay empty.
Run_Model::Rigid_Build build(const Control_File_Model& m, int phase, Phase_Input& in) {
  Run_Model::Rigid_Build b;
  Placed out;
  if (Fault f = place(in, out); !f.empty()) {
    // The stops with screen lines of their own name the atom on a detail line.
    if (f.atom >= 0) {
      b.Error = f.box;
      b.Error_Lines = std::move(f.lines);
      b.Error_Lines.push_back(atom_text(in, f.atom) + phase_tail(phase));
    } else {
      b.Error = " Rigid-body groups: " + f.box + phase_tail(phase);
    }
    return b;
  }
  fill(b, out);
  b.Group_Offset = in.Group_Offset;
  // The searches (|Cry| 2, 3) evaluate values only: no links to build.
  if (std::abs(m.Cry) != 2 && std::abs(m.Cry) != 3) links(m, phase, in, b);
  return b;
}

// The stop of a fault of the groups: its screen lines, then its text.
bool stop_on(Control_File_Model& m, const Run_Model::Rigid_Build& b) {
  for (const std::string& l : b.Error_Lines) Run_Model::Write_Screen_Line(m, l);
  return Run_Model::Stop_Run(m, b.Error);
}

}  // namespace

bool Rigid_Phase(const Run_Model::Phase_Record& ph) { return std::abs(ph.Jbt) == 4; }

namespace {

// The masses of the groups (atomic units); the noble gases have none.
struct Element_Mass_Entry {
  const char* Symbol;
  float Mass;
};
// The array size has to equal the number of rows; a larger one would leave entries with a null
// Symbol for the lookup to meet.
constexpr Element_Mass_Entry Element_Mass_Table[98] = {
    {"H", 1.0f}, {"D", 2.0f}, {"LI", 6.94f}, {"BE", 9.01f}, {"B", 10.81f}, {"C", 12.01f}, {"N", 14.01f},
    {"O", 16.0f}, {"F", 19.0f}, {"NA", 22.99f}, {"MG", 24.31f}, {"AL", 26.98f}, {"SI", 28.09f}, {"P", 30.97f},
    {"S", 32.06f}, {"CL", 35.45f}, {"K", 39.1f}, {"CA", 40.08f}, {"SC", 44.96f}, {"TI", 47.9f}, {"V", 50.94f},
    {"CR", 52.0f}, {"MN", 54.94f}, {"FE", 55.85f}, {"CO", 58.93f}, {"NI", 58.71f}, {"CU", 63.55f}, {"ZN", 65.38f},
    {"GA", 69.74f}, {"GE", 72.59f}, {"AS", 74.92f}, {"SE", 78.96f}, {"BR", 79.9f}, {"RB", 85.47f}, {"SR", 87.62f},
    {"Y", 88.91f}, {"ZR", 91.22f}, {"NB", 92.91f}, {"MO", 95.94f}, {"TC", 98.91f}, {"RU", 101.07f}, {"RH", 102.91f},
    {"PD", 106.4f}, {"AG", 107.87f}, {"CD", 112.41f}, {"IN", 114.82f}, {"SN", 118.69f}, {"SB", 121.75f},
    {"TE", 127.6f}, {"I", 126.9f}, {"CS", 132.91f}, {"BA", 137.33f}, {"LA", 138.91f}, {"HF", 178.49f},
    {"TA", 180.95f}, {"W", 183.85f}, {"RE", 186.21f}, {"OS", 190.2f}, {"IR", 192.22f}, {"PT", 195.09f},
    {"AU", 196.97f}, {"HG", 200.59f}, {"TL", 204.37f}, {"PB", 207.2f}, {"BI", 208.98f}, {"PO", 209.0f},
    {"AT", 210.0f}, {"FR", 223.0f}, {"RA", 226.03f}, {"AC", 227.0f}, {"CE", 140.12f}, {"PR", 140.91f},
    {"ND", 144.24f}, {"PM", 145.0f}, {"SM", 150.4f}, {"EU", 151.96f}, {"GD", 157.25f}, {"TB", 158.93f},
    {"DY", 162.5f}, {"HO", 164.93f}, {"ER", 167.26f}, {"TM", 168.93f}, {"YB", 173.04f}, {"LU", 174.97f},
    {"TH", 232.04f}, {"PA", 231.04f}, {"U", 238.03f}, {"NP", 237.05f}, {"PU", 244.0f}, {"AM", 243.0f},
    {"CM", 247.0f}, {"BK", 247.0f}, {"CF", 251.0f}, {"ES", 254.0f}, {"FM", 257.0f}, {"MD", 258.0f}, {"NO", 259.0f},
    {"LR", 260.0f}
};

}  // namespace

void Element_Mass(std::string& symbol, float& mass, int& error) {
  // The caller's symbol is changed to upper case and two characters, whether or not it is found.
  // mass is left untouched when error is 1.
  symbol = text::upper(text::fit(symbol, 2));
  error = 1;
  for (const auto& e : Element_Mass_Table)
    if (text::fit(e.Symbol, 2) == symbol) {
      mass = e.Mass;
      error = 0;
      return;
    }
}

std::array<double, 6> Tls_U(const std::array<double, 6>& T, const std::array<double, 6>& L,
                            const std::array<std::array<double, 3>, 3>& S, const std::array<double, 3>& r) {
  const double x = r[0], y = r[1], z = r[2];
  // A maps a small rotation to the displacement it causes at r. The result is U = T + A L A^T + A
  // S + (A S)^T, in the order 11, 22, 33, 12, 13, 23. With L33 = 0.01 alone and r = (2, 0, 0),
  // only U22 is non-zero: 2 * 0.01 * 2 = 0.04.
  const DM3 A{{{0, z, -y}, {-z, 0, x}, {y, -x, 0}}};
  const DM3 Lm{{{L[0], L[3], L[4]}, {L[3], L[1], L[5]}, {L[4], L[5], L[2]}}};
  DM3 U{{{T[0], T[3], T[4]}, {T[3], T[1], T[5]}, {T[4], T[5], T[2]}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) v += A[i][k] * Lm[k][l] * A[j][l];
        v += A[i][k] * S[k][j] + A[j][k] * S[k][i];
      }
      U[i][j] += v;
    }
  return {U[0][0], U[1][1], U[2][2], U[0][1], U[0][2], U[1][2]};
}

std::array<double, 6> Beta_From_U(const TELK_Crystal_Metrics::Mat3& M, const std::array<double, 6>& u) {
  // beta = 2 pi^2 M U M^T, with off-diagonal terms not doubled. For M = 0.1 on the diagonal and U
  // = 0.01 on the diagonal, beta11 = 19.74 * 0.1 * 0.01 * 0.1 = 0.00197.
  const DM3 U{{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}};
  DM3 B{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) v += double(M[i][k]) * U[k][l] * double(M[j][l]);
      B[i][j] = two_pi2 * v;
    }
  return {B[0][0], B[1][1], B[2][2], B[0][1], B[0][2], B[1][2]};
}

Run_Model::Rigid_Build Build_Rigid_Bodies(const Control_File_Model& m, int phase) {
  // Placement changes only this local copy, so the const model stays as it was.
  Phase_Input in = gather(m, phase);
  return build(m, phase, in);
}

bool Set_Rigid_Body_Groups(Control_File_Model& m, int phase, const std::function<void(int)>& row) {
  const auto& ph = m.Phase(phase);
  const int off = m.Atom_Offset(phase);
  std::vector<char> converted(static_cast<std::size_t>(std::max(ph.Nat, 0)), 0);
  std::vector<int> angles;  // numbers of the refined angles of the atom turned into radians
  for (int j = 1; j <= ph.Nat; ++j) {
    // The optional callback runs before the atom is converted, so it sees the values as given.
    if (row) row(j);
    auto& a = m.Atom(off + j);
    auto& s = a.Slots;
    std::string prefix;
    int seq = 0;
    Split_Label(a.Atom_Lab, 6, prefix, seq);
    if (seq == 0) {
      // Uij of a free atom into betas, once.
      float sum = 0;
      for (int k = 13; k <= 18; ++k) sum += std::fabs(s.Par(k));
      // With nothing in P13 to P18 there is nothing to convert, and P7 is neither checked nor
      // reset.
      if (sum < 1e-7f) continue;
      const long n = std::lround(s.Par(7));
      if (n == 0) continue;
      if (n != 1) {
        Run_Model::Write_Screen_Line(m, "Error in converting atomic temperature factors");
        Run_Model::Write_Screen_Line(m, "atom " + text::strip(a.Atom_Lab) + " has THETA" + fio::write_F(s.Par(7), 8, 3) +
                                            " (0: betas, 1: Uij)" + phase_tail(phase));
        return Run_Model::Stop_Run(m, "Parameter xl(iat,15) is 1 (Uij)");
      }
      const auto B = Beta_From_U(ph.Cell_Rec.Orth_Cr_cel, {s.Par(13), s.Par(14), s.Par(15), s.Par(16), s.Par(17), s.Par(18)});
      for (int k = 0; k < 6; ++k) s.Par(13 + k) = static_cast<float>(B[static_cast<std::size_t>(k)]);
      // P7 says what the six values are, 1 for Uij and 0 for betas. Clearing it stops a second
      // call from converting them again.
      s.Par(7) = 0.0f;
      converted[static_cast<std::size_t>(j - 1)] = 1;
      // A Dum the user set keeps its meaning.
      if (m.Dum == 0) m.Dum = 1;
      continue;
    }
    // Angles given in degrees into radians, once.
    if (a.Vek < 1 || m.Phase(phase).Rigid_Radians) continue;
    const auto rad = [&](int k) {
      s.Par(k) = static_cast<float>(double(s.Par(k)) * to_rad);
      // Only refined slots are collected, since the others have no limits to convert.
      if (s.Num(k) > 0) angles.push_back(s.Num(k));
    };
    if (seq == 1)
      for (int k : {7, 8, 15}) rad(k);
    // Which slots are angles depends on the kind: both P10 and P11 for 0 and 3, only P10 for the
    // cylindrical kind, none for Cartesian.
    if (a.Mag == 0 || a.Mag == 3) rad(10), rad(11);
    else if (a.Mag == 2) rad(10);
    Angle_Limits_To_Radians(m, angles);
    angles.clear();
  }
  m.Phase(phase).Rigid_Radians = true;
  // Gathered only now, because the placement needs radians and betas.
  Phase_Input in = gather(m, phase);
  Run_Model::Rigid_Build b = build(m, phase, in);
  if (!b.Error.empty()) return stop_on(m, b);
  write_back(m, phase, in);
  // Taken from the model after write_back. A key of the earlier values would not match the
  // rewritten slots, and Ensure_Rigid_Bodies would rebuild at once.
  b.Key = rigid_key(m, phase);
  b.Uij_Converted = std::move(converted);
  m.Phase(phase).Rigid = std::move(b);
  return true;
}

void Angle_Limits_To_Radians(Control_File_Model& m, const std::vector<int>& numbers) {
  auto& a = m.Arrays;
  const auto entries = static_cast<std::size_t>(std::max(m.Nre, 0));
  // VL_Ch has one flag per refined entry, marking limits already in radians; new entries start
  // unmarked.
  if (a.VL_Ch.size() < entries) a.VL_Ch.resize(entries, 0);
  for (std::size_t k = 0; k < entries && k < a.ILI.size(); ++k) {
    const int n = a.ILI[k];
    if (a.VL_Ch[k] || std::find(numbers.begin(), numbers.end(), n) == numbers.end()) continue;
    // The limits are indexed by parameter number, whereas the step in DVX is indexed by the entry
    // k itself.
    const auto p = static_cast<std::size_t>(n - 1);
    // Entries that do not fit all three arrays are skipped whole, with their flag left unset.
    if (n < 1 || p >= a.VLIM1.size() || p >= a.VLIM2.size() || k >= a.DVX.size()) continue;
    const auto rad = [](float& v) { v = static_cast<float>(double(v) * to_rad); };
    rad(a.VLIM1[p]), rad(a.VLIM2[p]), rad(a.DVX[k]);
    a.VL_Ch[k] = 1;
    if (std::ostream* out = fio::unit_stream(7)) {
      const std::string name = p < a.NAMPAR.size() ? text::rtrim(a.NAMPAR[p]) : std::string();
      *out << std::string(15, ' ') << "WARNING! (Angular parameters changed internally to radians: " << '\n'
           << std::string(15, ' ') << "Limits and step for Simulated Annealing: " << name << fio::write_F(a.VLIM1[p], 10, 4)
           << fio::write_F(a.VLIM2[p], 10, 4) << fio::write_F(a.DVX[k], 10, 4) << '\n';
    }
  }
}

void Ensure_Rigid_Bodies(Control_File_Model& m) {
  for (int n = 1; n <= m.Nph && n <= m.Phase_Count(); ++n) {
    // The default comparison includes codes and numbers, so a change in what is refined rebuilds
    // the links even if no value moved.
    if (!Rigid_Phase(m.Phase(n)) || key_matches(m, n, m.Phase(n).Rigid.Key)) continue;
    Phase_Input in = gather(m, n);
    Run_Model::Rigid_Build b = build(m, n, in);
    if (!b.Error.empty()) {
      // Only the first fault stops the run; with Main_Error already set, the error is merely
      // stored.
      if (!m.Main_Error) stop_on(m, b);
      // This build has no key, so it never matches and the phase is tried again on the next call.
      m.Phase(n).Rigid = std::move(b);
      continue;
    }
    write_back(m, n, in);
    b.Key = rigid_key(m, n);
    m.Phase(n).Rigid = std::move(b);
  }
}

// The reference leads either into the model or to scratch, so scratch must outlive its use. With
// links false a stored build is accepted even if codes or numbers have changed, so its Links must
// not be relied on then.
const Run_Model::Rigid_Build& Rigid_Bodies_Of(const Control_File_Model& m, int phase, Run_Model::Rigid_Build& scratch, bool links) {
  const auto& built = m.Phase(phase).Rigid;
  if (key_matches(m, phase, built.Key, links)) return built;
  scratch = Build_Rigid_Bodies(m, phase);
  return scratch;
}

}  // namespace Structure_Kernels
