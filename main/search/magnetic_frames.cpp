// The magnetic frames of the annealing's .snl file: every magnetic atom of
// the phase expanded into the cell by the phase's operators, with the Fourier
// component of its moment on crystal axes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/outputs/magnetic_scene.h"
#include "main/search/configuration_search.h"

namespace Configuration_Search {

namespace {

namespace fio = fortran_io;
namespace CSY = TELK_Crystallographic_Symmetry;
using Run_Model::IMat3;
using Run_Model::RMat3;
using Run_Model::Vec3;

// The image of a position x is R x + t, in fractions of the cell. A negated copy keeps the base of
// the operator it was made from, so both share the same magnetic matrix or basis functions.
struct Frame_Op {
  IMat3 R{};
  Vec3 t{};
  int base = 0;  // the space-group operator it comes from (0-based)
};

// The operators of the frames: the group's, followed by their negatives for
// a centric phase; the identity alone for a cone or an empty group.  A phase
// of basis functions takes the operators its basis functions are given for.
std::vector<Frame_Op> frame_operators(const Run_Model::Phase_Record& ph) {
  std::vector<Frame_Op> ops;
  // Takes the first Nsym operators, cut to those stored. With none stored the function falls
  // through to the general case below.
  if (ph.Isy == -2) {
    const int n = std::min<int>(ph.Nsym, static_cast<int>(ph.SpG.SymOp.size()));
    for (int j = 0; j < n; ++j) ops.push_back({ph.SpG.SymOp[static_cast<std::size_t>(j)].Rot, ph.SpG.SymOp[static_cast<std::size_t>(j)].Tr, j});
    if (!ops.empty()) return ops;
  }
  const int nm = std::min<int>(ph.SpG.General_Multip, static_cast<int>(ph.SpG.SymOp.size()));
  for (int j = 0; j < nm; ++j) ops.push_back({ph.SpG.SymOp[static_cast<std::size_t>(j)].Rot, ph.SpG.SymOp[static_cast<std::size_t>(j)].Tr, j});
  // The negatives go behind the originals: with nm = 4, entries 4 to 7 are the negatives of
  // entries 0 to 3 and carry bases 0 to 3. The entry is copied before push_back, which may
  // reallocate the vector.
  if (ph.Cen == 2)
    for (int j = 0; j < nm; ++j) {
      Frame_Op o = ops[static_cast<std::size_t>(j)];
      for (auto& row : o.R)
        for (auto& v : row) v = -v;
      for (auto& v : o.t) v = -v;
      ops.push_back(o);
    }
  if (std::abs(ph.Jbt) == 5 || ops.empty()) ops.assign(1, Frame_Op{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {}, 0});
  return ops;
}

// Reduces r into [0, 0.99999) by whole passes, adding each pass's lattice
// translation to L.
void reduce(Vec3& r, Vec3& L) {
  // On return r is its old value plus L: -0.25 becomes 0.75 with L = 1, and 1.0 becomes 0 with L =
  // -1. A value such as 0.999995 ends at -0.000005, because the second pass adds 1 and takes it
  // off again, which leaves L unchanged and ends the loop.
  for (int pass = 0; pass < 64; ++pass) {
    const Vec3 before = L;
    for (int c = 0; c < 3; ++c)
      if (r[static_cast<std::size_t>(c)] < 0.0f) r[static_cast<std::size_t>(c)] += 1.0f, L[static_cast<std::size_t>(c)] += 1.0f;
    for (int c = 0; c < 3; ++c)
      if (r[static_cast<std::size_t>(c)] >= 0.99999f) r[static_cast<std::size_t>(c)] -= 1.0f, L[static_cast<std::size_t>(c)] -= 1.0f;
    if (L == before) return;
  }
}

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 rotate(const IMat3& M, const Vec3& v) {
  Vec3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i] += static_cast<float>(M[i][j]) * v[j];
  return r;
}

// Signed rotation number c as a matrix: sign(c) times rotation |c|, zero for 0.
IMat3 rotation(int c) {
  IMat3 M{};
  // Numbers beyond the table also give the zero matrix, which turns the Fourier component it is
  // applied to into zero.
  if (c == 0 || std::abs(c) > static_cast<int>(CSY::Rot_Ref_Table.size())) return M;
  M = CSY::Rot_Ref_Table[static_cast<std::size_t>(std::abs(c) - 1)];
  if (c < 0)
    for (auto& row : M)
      for (auto& v : row) v = -v;
  return M;
}

void atom_line(std::ostream& o, const Run_Model::Atom_Record& a, const Vec3& r) {
  o << "ATOM " << text::fit(a.Atom_Lab, 6) << ' ';
  for (float v : r) o << fio::write_F(v, 12, 5);
  o << "     " << text::fit(a.Atom_Typ, 4) << '\n';
}

void fourier_line(std::ostream& o, const Vec3& re, const Vec3& im, float phase) {
  o << "Sk_j      ";
  for (float v : re) o << fio::write_F(v, 12, 5);
  for (float v : im) o << fio::write_F(v, 12, 5);
  o << fio::write_F(phase, 9, 5) << '\n';
}

// Vector numbers count from 1. A number out of range falls back to vector 1, and an empty list
// gives the zero vector, so the phases k.L then vanish.
Vec3 vector_of(const Run_Model::Phase_Record& ph, int n) {
  if (n < 1 || n > 384 || n > static_cast<int>(ph.Kvec.size())) n = 1;
  return ph.Kvec.empty() ? Vec3{} : ph.Kvec[static_cast<std::size_t>(n - 1)];
}

}  // namespace

void Write_Magnetic_Frame(const Control_File_Model& m, int phase, std::ostream& o, bool header) {
  const auto& ph = m.Phase(phase);
  const std::vector<Frame_Op> ops = frame_operators(ph);
  const int g = static_cast<int>(ops.size());
  const int nm = std::min<int>(ph.SpG.General_Multip, static_cast<int>(ph.SpG.SymopSymb.size()));
  // The two counts can differ: a centric phase with four operators in the general branch writes 8
  // and 4, followed by at most four SYMM lines, since the negatives are not listed.
  if (header) {
    o << "MULT " << fio::write_I(g, 3) << fio::write_I(ph.SpG.General_Multip, 3) << '\n';
    for (int j = 0; j < nm; ++j) o << "SYMM " << text::fit(ph.SpG.SymopSymb[static_cast<std::size_t>(j)], 50) << '\n';
  }
  o << "   " << fio::write_I(g, 3) << '\n';
  RMat3 A{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) A[i][j] = ph.Cell_Rec.Orth_Cr_cel[i][j];
  const Vec3 lengths{ph.Cell_Rec.Cell_Len[0], ph.Cell_Rec.Cell_Len[1], ph.Cell_Rec.Cell_Len[2]};
  auto spher = [&](float mod, float phi, float theta) { return Final_Outputs::Spher_To_Crystal_Moment(mod, phi, theta, A, lengths); };
  const bool cone = std::abs(ph.Jbt) == 5;
  const bool spherical = ph.Jbt == -1 || ph.Jbt == -10 || ph.Jbt == -15;
  // Slots 6-11 of a phase of basis functions hold coefficients: each image
  // takes the moment its operator's basis functions give.
  const bool basis = ph.Isy == -2 && !cone;
  const int offset = m.Atom_Offset(phase);
  const bool axial = m.In_Pattern(phase, 1).Irf == 0;
  for (int i = offset + 1; i <= offset + ph.Nat; ++i) {
    const auto& a = m.Atom(i);
    if (a.N_type != 1 && a.N_type != 3) continue;
    const auto& s = a.Slots;
    // r is a copy, so reducing it into the cell leaves the atom of the model where it is.
    Vec3 r{s.Par(1), s.Par(2), s.Par(3)}, L{}, re{}, im{}, u1{}, u2{}, axis{};
    Vec3 k = vector_of(ph, 1);
    float atom_phase = s.Par(12);
    const int n = a.Vek;
    // The cone's axis comes from slots 9 and 10 of the phase's first atom and is shared by its
    // magnetic atoms. With theta taken from the polar axis, u1 and u2 are perpendicular to that
    // axis and to each other.
    if (cone) {
      const auto& first = m.Atom(offset + 1).Slots;
      const float phic = first.Par(9), thc = first.Par(10), mom = s.Par(6);
      u1 = spher(mom, phic + 180.0f, 90.0f - thc);
      u2 = spher(mom, phic - 90.0f, 90.0f);
      const Vec3 e = spher(1.0f, phic, thc);
      // Slot 7 is an angle in degrees; at 90 the component along the axis vanishes.
      const float c = mom * static_cast<float>(std::cos(static_cast<double>(s.Par(7)) * 0.017453292519943295));
      axis = {c * e[0], c * e[1], c * e[2]};
    } else {
      reduce(r, L);
      // A negative Vek selects the partner of a vector. With Vek = -1 and Nvk = 4 this is vector 3
      // when K_Equiv_Flag is Y, and vector 2 otherwise.
      int v = n == 0 ? 1 : n > 0 ? n : (ph.K_Equiv_Flag == "Y" ? -n + ph.Nvk / 2 : -n + 1);
      k = vector_of(ph, v == 0 ? 1 : v);
      // Moving the atom by the lattice translation L changes its phase by k.L: for k = (0.5, 0, 0)
      // and x = -0.25, L is 1 and the phase grows by 0.5.
      atom_phase += dot(k, L);
      if (spherical) {
        re = spher(s.Par(6), s.Par(7), s.Par(8));
        im = spher(s.Par(9), s.Par(10), s.Par(11));
      } else {
        re = {s.Par(6), s.Par(7), s.Par(8)};
        im = {s.Par(9), s.Par(10), s.Par(11)};
      }
    }
    std::vector<Vec3> listed;
    for (const auto& op : ops) {
      Vec3 rp = r, Lp{};
      if (!cone) {
        rp = rotate(op.R, r);
        for (std::size_t c = 0; c < 3; ++c) rp[c] += op.t[c];
        reduce(rp, Lp);
      }
      // An atom on a special position is reached by several operators. The first one to reach a
      // point writes it and sets its moment; later ones within 0.0003, summed over the
      // coordinates, are dropped.
      const bool seen = std::any_of(listed.begin(), listed.end(), [&](const Vec3& q) {
        return std::abs(q[0] - rp[0]) + std::abs(q[1] - rp[1]) + std::abs(q[2] - rp[2]) <= 0.0003f;
      });
      if (seen) continue;
      listed.push_back(rp);
      float phi = (ph.Nvk == 0 ? 0.0f : dot(k, Lp)) + atom_phase;
      if (cone) {
        // In a cone r is not reduced, so Lp and L are zero here and the phase becomes slot 8 plus
        // slot 12 minus k.r.
        phi = s.Par(8) + phi - dot(k, rp);
        atom_line(o, a, rp);
        if (axial) fourier_line(o, axis, {}, 0.0f);
        fourier_line(o, u1, u2, phi);
        continue;
      }
      if (basis) {
        Vec3 bre{}, bim{};
        Final_Outputs::detail::basis_moment(m, phase, a, op.base, bre, bim);
        // Atoms with a vector number of 2 or more, of either sign, write their Fourier lines
        // without an ATOM line.
        if (std::abs(n) < 2) atom_line(o, a, rp);
        fourier_line(o, bre, bim, phi);
        continue;
      }
      IMat3 M{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
      if (a.Mag != 0 && a.Mag <= Run_Model::NMAGM) {
        const auto b = static_cast<std::size_t>(op.base);
        const auto q = static_cast<std::size_t>(a.Mag - 1);
        // Operators beyond the input ones repeat them with the centring translations.
        const std::size_t nin = ph.Op_Matrices.size();
        // With 4 input operators, base 5 takes entry 1. Without input operators the matrix is zero
        // and so are the written components.
        M = nin > 0 ? rotation(ph.Op_Matrices[b % nin].Mag_Rot[q]) : IMat3{};
        if (nin > 0) phi += ph.Op_Matrices[b % nin].Mag_Phase[q];
      }
      if (std::abs(n) < 2) atom_line(o, a, rp);
      fourier_line(o, rotate(M, re), rotate(M, im), phi);
    }
  }
}

}  // namespace Configuration_Search
