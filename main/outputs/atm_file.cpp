/*
 * Expands the atoms of one phase into their symmetry images and writes them as text records after
 * a title, cell and group header. Write_Mag_Structure_File fills an Atm_Job with flags, operators
 * and, for a cone, its frame; the steps then read that job and print to one open stream. For an
 * atom, atom_moment gives position and moment parts, the operator loop folds and compares images,
 * image_moment turns the moment and a writer prints the record. The flags must be set before the
 * operators are built, and the atom offset before cone_frame reads the first atom.
 */
#include "main/outputs/atm_file.h"
#include "main/outputs/atm_file_steps.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/general/matrix.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/kernels/magnetic_kernels.h"

namespace Final_Outputs {

namespace {

namespace fio = fortran_io;
using Run_Model::Vec3;
using Mat = std::array<std::array<float, 3>, 3>;

// Degrees to radians: the angle slots hold degrees, while std::sin and std::cos take radians.
constexpr float kRad = 0.017453292f;

// The scale s carries the sign of a coded operator: -1 negates the rotation, and 0 gives a zero
// matrix that wipes out a moment.
Mat of(const Run_Model::IMat3& a, float s = 1.0f) {
  Mat r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = s * static_cast<float>(a[i][j]);
  return r;
}

// Turns a matrix for components on the cell axes into one for components along unit axis vectors.
// With lengths 4 and 8, an entry 1 at [0][1] becomes 4 * 1 / 8 = 0.5. A zero length gives a zero
// column instead of a division by zero.
Mat unit_axes(const Mat& a, const Vec3& l) {
  Mat r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = l[j] != 0.0f ? l[i] * a[i][j] / l[j] : 0.0f;
  return r;
}

Vec3 turn(const Mat& a, const Vec3& v) {
  Vec3 r{};
  for (int i = 0; i < 3; ++i) r[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
  return r;
}

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Components along the unit axis vectors of a Cartesian vector.
Vec3 crystal(const TELK_Crystal_Metrics::Cell_Type& c, const Vec3& v) {
  // The matrix product gives fractional components; the factor Cell_Len[i] turns them into lengths
  // along the axes.
  Vec3 r{};
  for (int i = 0; i < 3; ++i)
    r[i] = c.Cell_Len[i] * (c.Orth_Cr_cel[i][0] * v[0] + c.Orth_Cr_cel[i][1] * v[1] + c.Orth_Cr_cel[i][2] * v[2]);
  return r;
}

// Reduced position X in [0, 0.99999) and the whole shift L with X = x + L.
void fold(const Vec3& x, Vec3& X, Vec3& L) {
  X = TELK_Math_General::Modulo_Lat(x);
  for (int i = 0; i < 3; ++i) {
    if (X[i] >= 0.99999f) X[i] -= 1.0f;  // within 1e-5 below a whole number: at the lattice point
    // Taken after the step above, so that L agrees with the final X: x = -0.25 gives X = 0.75 and
    // L = 1, while x = 0.999995 gives X near -0.000005 and L = -1. The phase in image_moment
    // depends on this shift.
    L[i] = std::round(X[i] - x[i]);
  }
}

// An image already in the list, lattice translations taken into account.
bool known(const std::vector<Vec3>& list, const Vec3& X) {
  for (const auto& e : list) {
    bool same = true;
    for (int i = 0; i < 3 && same; ++i) {
      const float d = std::fabs(X[i] - e[i]);
      // The distance is measured around the cell edge: 0.9999 and 0.0 differ by d = 0.9999, but 1
      // - d = 0.0001 makes them the same point.
      same = std::min(d, 1.0f - d) <= 0.0002f;
    }
    if (same) return true;
  }
  return false;
}

// Lists the nonzero translations alone, since the untranslated images are already in the caller's
// list. The first character decides, in upper case; a blank symbol counts as P, and P or an
// unlisted letter adds nothing.
std::vector<Vec3> centrings(const std::string& symbol) {
  const std::string s = text::strip(symbol);
  switch (s.empty() ? 'P' : s[0]) {
    case 'A': return {{0, 0.5f, 0.5f}};
    case 'B': return {{0.5f, 0, 0.5f}};
    case 'C': return {{0.5f, 0.5f, 0}};
    case 'I': return {{0.5f, 0.5f, 0.5f}};
    case 'R': return {{2.0f / 3, 1.0f / 3, 1.0f / 3}, {1.0f / 3, 2.0f / 3, 2.0f / 3}};
    case 'F': return {{0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}};
    default: return {};
  }
}

std::string F(float v, int w, int d) { return fio::write_F(v, w, d); }

// The refinement code of a slot as the control file writes it: ten times the
// parameter number plus the multiplier, signed with the multiplier.
float file_code(const Run_Model::Slot_Table& s, int k) {
  // Parameter number 12 with multiplier -0.5 gives -(120 + 0.5) = -120.5. Without a positive
  // number the multiplier is returned as it is.
  const float mult = s.Code(k);
  const int num = s.Num(k);
  if (num <= 0) return mult;
  return std::copysign(10.0f * static_cast<float>(num) + std::fabs(mult), mult);
}

std::string F3(const Vec3& v, int w, int d) { return F(v[0], w, d) + F(v[1], w, d) + F(v[2], w, d); }

}  // namespace

namespace detail {

std::vector<Image_Op> Image_Operators(const Run_Model::Phase_Record& phase, bool magnetic, bool shubnikov, bool cone) {
  namespace CS = TELK_Crystallographic_Symmetry;
  const auto& cell = phase.Cell_Rec;
  // The reduced set, completed by the products with the inversion for a
  // centrosymmetric magnetic phase (the phase's record is left as it is).
  std::vector<Image_Op> ops;
  if (shubnikov) {
    const auto& G = phase.MSpG;
    // The two lists are read in step, so the shorter one sets the count.
    const std::size_t n = std::min(G.SymOp.size(), G.MSymOp.size());
    for (std::size_t g = 0; g < n; ++g) {
      Image_Op o;
      // fixed_moment makes image_moment keep this Q instead of looking up a matrix by the atom's
      // Mag.
      o.R = of(G.SymOp[g].Rot), o.t = G.SymOp[g].Tr, o.fixed_moment = true;
      o.Q = unit_axes(of(G.MSymOp[g].Rot), cell.Cell_Len);
      ops.push_back(o);
    }
  } else {
    const int N = std::min<int>({phase.Nsym, static_cast<int>(phase.Op_Rot.size()), static_cast<int>(phase.Op_Tr.size())});
    for (int s = 0; s < N; ++s) {
      const int idx = phase.Op_Rot[static_cast<std::size_t>(s)];
      // A zero or out-of-table index is skipped, yet base below still holds s, so later operators
      // keep their own magnetic matrices.
      if (idx == 0 || std::abs(idx) > static_cast<int>(CS::Rot_Ref_Table.size())) continue;
      Image_Op o;
      // The index is signed and counts from 1: -5 means the fifth table rotation negated.
      o.R = of(CS::Rot_Ref_Table[static_cast<std::size_t>(std::abs(idx) - 1)], idx < 0 ? -1.0f : 1.0f);
      o.t = phase.Op_Tr[static_cast<std::size_t>(s)], o.base = s;
      ops.push_back(o);
    }
    if (magnetic && phase.Cen == 2) {
      // The count is fixed before the loop because ops grows inside it. Each product with the
      // inversion keeps the base of its source operator, and so takes the same moment matrix.
      const std::size_t n = ops.size();
      for (std::size_t s = 0; s < n; ++s) {
        Image_Op o = ops[s];
        for (int i = 0; i < 3; ++i) {
          o.t[i] = -o.t[i];
          for (int j = 0; j < 3; ++j) o.R[i][j] = -o.R[i][j];
        }
        ops.push_back(o);
      }
    }
  }
  // A cone gets one image per atom; its position is not turned by operators but taken to the
  // transformed cell in atom_moment.
  if (cone || ops.empty()) {
    Image_Op id;
    id.R = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    ops.assign(1, id);
  }
  return ops;
}

}  // namespace detail

namespace {

using detail::Image_Op;

// What the steps of the file share: the phase, its kind, its operators and,
// for a cone, the frame of the first atom's axis and the cell transformation.
struct Atm_Job {
  // Holds references into the model, which must therefore outlive the job.
  Atm_Job(const Run_Model::Control_File_Model& model, int n) : m(model), ph(n), phase(model.Phase(n)) {}
  const Run_Model::Control_File_Model& m;
  int ph = 0;
  const Run_Model::Phase_Record& phase;
  // a is the absolute Jbt, c the number of vectors listed, irf the first pattern's Irf and off the
  // index offset of the phase's atoms in the model.
  int a = 0, c = 0, irf = 0, off = 0;
  bool magnetic = false, modulated = false, cone = false, shubnikov = false, pairs = false;
  std::vector<Image_Op> ops;
  Vec3 e1{}, e2{}, e3{};
  // Stays the identity unless cone_frame fills it.
  Mat A{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // w counts from 1. An index outside the list falls back to the first vector, and an empty list
  // gives the zero vector.
  Vec3 kvec(int w) const {
    if (w < 1 || w > static_cast<int>(phase.Kvec.size())) w = 1;
    return phase.Kvec.empty() ? Vec3{} : phase.Kvec[static_cast<std::size_t>(w - 1)];
  }
};

// The cone's frame (e1, e2 across the axis, e3 along it) and the inverse of
// the cell transformation; false when that matrix is singular.
bool cone_frame(Atm_Job& job) {
  const auto& phase = job.phase;
  if (phase.Nat >= 1) {
    // The angles come from slots 9 and 10 of the phase's first atom and serve all its atoms. With
    // both at 0 the frame is the Cartesian x, y, z; a phase with no atoms leaves it at zero.
    const auto& s = job.m.Atom(job.off + 1).Slots;
    const float phi = s.Par(9) * kRad, th = s.Par(10) * kRad;
    job.e1 = {std::cos(phi) * std::cos(th), std::sin(phi) * std::cos(th), -std::sin(th)};
    job.e2 = {-std::sin(phi), std::cos(phi), 0.0f};
    job.e3 = {std::cos(phi) * std::sin(th), std::sin(phi) * std::sin(th), std::cos(th)};
  }
  TELK_Math_General::Matrix<float> B(3, 3), Bi;
  // For Jdi -2 the matrix is read transposed before it is inverted.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      B(i, j) = phase.Jdi == -2 ? phase.Jdi_Matrix[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]
                                : phase.Jdi_Matrix[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  bool singular = false;
  TELK_Math_General::Invert_Matrix(B, Bi, singular);
  if (singular) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) job.A[i][j] = Bi(i, j);
  return true;
}

// Title, cell, group and, for a magnetic or modulated phase, its vectors.
void write_atm_header(std::ostream& o, const Atm_Job& job) {
  const auto& phase = job.phase;
  const auto& cell = phase.Cell_Rec;
  const int c = job.c;
  o << "TITLE  Atom coordinates of phase no:" << fio::write_I(job.ph, 3) << '\n';
  o << "CELL " << F3(cell.Cell_Len, 11, 6) << F3(cell.Cell_Ang, 11, 6) << '\n';
  o << "SPGR " << text::fit(phase.SpG_Symbol, 20) << '\n';
  // A phase that is neither magnetic nor modulated needs no vector records.
  if (!job.magnetic && !job.modulated) return;
  o << "JBTV " << fio::write_I(1, 3) << '\n';
  // Here the cone's constant part needs a vector of its own, so the zero vector goes first and the
  // propagation vector second. write_magnetic_image numbers its two MK_P lines in this order.
  if (job.cone && job.irf == 0) {
    o << "VECK " << fio::write_I(c + 1, 3) << '\n';
    o << "Vk_" << fio::write_I(1, 1) << ' ' << F3(Vec3{}, 9, 5) << '\n';
    o << "Vk_" << fio::write_I(2, 1) << ' ' << F3(job.kvec(1), 9, 5) << '\n';
    return;
  }
  o << "VECK " << fio::write_I(c, 3) << '\n';
  // The flag lists are indexed directly by the vector number v; a list too short for v counts as
  // not set.
  auto flag = [](const std::vector<int>& f, int v) { return v < static_cast<int>(f.size()) && f[static_cast<std::size_t>(v)] != 0; };
  for (int v = 1; v <= c; ++v) {
    const bool mag = flag(phase.Kvec_Used, v), dep = job.modulated && flag(phase.Kvec_Mod, v);
    const char* tag = dep ? (mag ? "DEP MAG" : "  DEP  ") : (mag ? "  MAG  " : " MAG   ");
    o << "Vk_" << fio::write_I(v, 1) << ' ' << F3(job.kvec(v), 9, 5) << "   " << text::fit(tag, 16) << '\n';
  }
}

// One atom's position x and moment parts (Re, Im; a cone's Fc along its
// axis), the cone's position taken to the transformed cell.
void atom_moment(const Atm_Job& job, const Structure_Kernels::Moment_Record& mom, int j, Vec3& x, Vec3& Re, Vec3& Im,
                 Vec3& Fc) {
  const auto& phase = job.phase;
  const auto& sl = job.m.Atom(job.off + j).Slots;
  x = {sl.Par(1), sl.Par(2), sl.Par(3)};
  if (job.cone) {
    const float R = sl.Par(6), psi = sl.Par(7) * kRad;
    // The moment splits into a rotating part R sin(psi) across the axis and a constant part R
    // cos(psi) along it: R = 4 and psi = 30 degrees give 2 and about 3.46.
    for (int i = 0; i < 3; ++i)
      Re[i] = R * std::sin(psi) * job.e1[i], Im[i] = R * std::sin(psi) * job.e2[i], Fc[i] = R * std::cos(psi) * job.e3[i];
    Re = crystal(phase.Cell_Rec, Re), Im = crystal(phase.Cell_Rec, Im), Fc = crystal(phase.Cell_Rec, Fc);
    const Vec3 d{x[0] - phase.Jdi_Shift[0], x[1] - phase.Jdi_Shift[1], x[2] - phase.Jdi_Shift[2]};
    // A is applied as row vector times matrix, with the origin shift already subtracted. The copy
    // d is needed because x is overwritten component by component.
    for (int k = 0; k < 3; ++k) x[k] = job.A[0][k] * d[0] + job.A[1][k] * d[1] + job.A[2][k] * d[2];
  } else if (job.magnetic && static_cast<std::size_t>(j - 1) < mom.Atom.size()) {
    Re = mom.Atom[static_cast<std::size_t>(j - 1)].R, Im = mom.Atom[static_cast<std::size_t>(j - 1)].I;
  }
}

// The moment (Rs, Is) and phase Phi of an image X = op(x) + L of atom at
// with propagation vector k.
void image_moment(const Atm_Job& job, const Run_Model::Atom_Record& at, const Image_Op& op, const Vec3& X, const Vec3& L,
                  const Vec3& k, const Vec3& Re, const Vec3& Im, float& Phi, Vec3& Rs, Vec3& Is) {
  namespace CS = TELK_Crystallographic_Symmetry;
  const auto& phase = job.phase;
  const auto& sl = at.Slots;
  // Moving an image by whole cells changes its phase by L.k: L = (1,0,0) with k = (0.5,0,0) adds
  // 0.5 cycle to slot 12.
  Phi = dot(L, k) + sl.Par(12);
  Rs = Re, Is = Im;
  if (job.cone) {
    // As X = x + L, the term L.k cancels and the phase becomes slot 8 + slot 12 - x.k, whatever
    // cell the image was folded into.
    Phi = sl.Par(8) + Phi - dot(X, k);
    return;
  }
  Mat Q = op.Q;
  if (!op.fixed_moment && at.Mag != 0 && static_cast<std::size_t>(op.base) < phase.Op_Matrices.size()) {
    const auto& om = phase.Op_Matrices[static_cast<std::size_t>(op.base)];
    // Mag picks the matrix set, counted from 1; values outside 1 to NMAGM, negative ones included,
    // are clamped to the nearest end.
    const int set = std::clamp(at.Mag, 1, Run_Model::NMAGM) - 1;
    const int code = om.Mag_Rot[static_cast<std::size_t>(set)];
    const int no = std::clamp(std::abs(code), 1, static_cast<int>(CS::Rot_Ref_Table.size()));
    // Code 0 is looked up as entry 1 to keep the index valid, but its sign 0 makes the matrix, and
    // so the moment, zero.
    const float sg = code < 0 ? -1.0f : code == 0 ? 0.0f : 1.0f;
    Q = unit_axes(of(CS::Rot_Ref_Table[static_cast<std::size_t>(no - 1)], sg), phase.Cell_Rec.Cell_Len);
    Phi += om.Mag_Phase[static_cast<std::size_t>(set)];
  }
  Rs = turn(Q, Re), Is = turn(Q, Im);
}

// The record of one magnetic image: the control file's four atom lines, or
// with Jdi -1 an ATOM line and its MK_P moment lines.
void write_magnetic_image(std::ostream& o, const Atm_Job& job, const Run_Model::Atom_Record& at, const Vec3& X,
                          const Vec3& Fc, const Vec3& Rs, const Vec3& Is, float Phi) {
  const auto& sl = at.Slots;
  const std::string label = text::fit(at.Atom_Lab, 6), species = text::fit(at.Atom_Typ, 4);
  // Codes are copied from the atom unchanged for each image; position, moment and phase are the
  // image's own.
  if (job.phase.Jdi != -1) {
    o << label << ' ' << species << fio::write_I(at.Mag, 3) << ' ' << fio::write_I(at.Vek, 2) << ' ' << F3(X, 8, 5)
      << F(sl.Par(4), 8, 5) << F(1.0f, 8, 5) << F3(Rs, 8, 3) << '\n';
    o << std::string(16, ' ');
    for (int s : {1, 2, 3, 4, 5, 6, 7, 8}) o << F(file_code(sl, s), 8, 2);
    o << '\n' << F3(Is, 8, 3) << F(sl.Par(13), 8, 3) << F(sl.Par(14), 8, 3) << F(sl.Par(15), 8, 3) << F(Phi, 8, 5) << '\n';
    // Slot 12 comes last because the value line above ends with the phase.
    for (int s : {9, 10, 11, 13, 14, 15, 12}) o << F(file_code(sl, s), 8, 2);
    o << '\n';
    return;
  }
  const std::string atom_line =
      "ATOM " + label + ' ' + F3(X, 9, 5) + F(sl.Par(4), 9, 5) + F(1.0f, 9, 5) + "     " + species + '\n';
  auto mk = [&](int v, const Vec3& r, const Vec3& i, float p) {
    o << "MK_P " << fio::write_I(v, 3) << ' ' << F3(r, 9, 3) << F3(i, 9, 3) << F(p, 9, 5) << '\n';
  };
  const int vk = std::max(1, std::abs(at.Vek));
  if (job.cone) {
    o << atom_line;
    if (job.irf == 0) {
      mk(1, Fc, Vec3{}, 0.0f);
      mk(2, Rs, Is, Phi);
    } else {
      mk(vk, Rs, Is, Phi);
    }
  } else {
    // An entry with |Vek| above 1 adds just its MK_P line, with no ATOM line of its own.
    if (std::abs(at.Vek) <= 1) o << atom_line;
    mk(vk, Rs, Is, Phi);
  }
}

// A plain image line: the atom's label numbered n and the position.
void write_plain_image(std::ostream& o, const Run_Model::Atom_Record& at, int n, const Vec3& r) {
  o << fio::write_A(text::rtrim(at.Atom_Lab) + "_" + std::to_string(n), 8) << ' ' << F3(r, 8, 5) << '\n';
}

// Inversion and centring images of a crystal structure, after the
// operators' images in list (n of them).
void write_centred_images(std::ostream& o, const Atm_Job& job, const Run_Model::Atom_Record& at,
                          const std::vector<Vec3>& lattice, std::vector<Vec3>& list, int& n) {
  // Runs before the centring step, so that the inverted images are translated too. The loop walks
  // a copy because push_back on list could invalidate its iterators.
  if (job.phase.Cen == 2) {
    const std::vector<Vec3> before = list;
    for (const auto& e : before) {
      Vec3 X{}, L{};
      fold({-e[0], -e[1], -e[2]}, X, L);
      if (known(list, X)) continue;
      list.push_back(X);
      ++n;
      write_plain_image(o, at, n, X);
    }
  }
  const std::vector<Vec3> before = list;
  for (const auto& t : lattice)
    for (const auto& e : before) {
      Vec3 X{}, L{};
      fold({e[0] + t[0], e[1] + t[1], e[2] + t[2]}, X, L);
      if (known(list, X)) continue;
      list.push_back(X);
      ++n;
      write_plain_image(o, at, n, X);
    }
}

// Every distinct image of atom j by the operators, each written as a plain
// line or with its moment, then the inversion and centring images.
void write_atom_images(std::ostream& o, const Atm_Job& job, const Structure_Kernels::Moment_Record& mom,
                       const std::vector<Vec3>& lattice, int j) {
  const auto& phase = job.phase;
  const auto& at = job.m.Atom(job.off + j);
  // For |Jbt| 10 or 15 with |Jdi| 1, atoms of an N_type other than 1 or 3 are left out.
  if ((job.a == 10 || job.a == 15) && std::abs(phase.Jdi) == 1 && at.N_type != 1 && at.N_type != 3) return;
  Vec3 x{}, Re{}, Im{}, Fc{};
  atom_moment(job, mom, j, x, Re, Im, Fc);
  // A negative Vek points to a partner vector: with pairs and c = 2, Vek -1 gives vector 3;
  // without pairs it gives vector 2.
  int w = at.Vek > 0 ? at.Vek : at.Vek == 0 ? 1 : std::abs(at.Vek) + (job.pairs ? job.c : 1);
  if (w < 1 || w > Run_Model::N_EQ) w = 1;
  const Vec3 k = phase.Nvk != 0 ? job.kvec(w) : Vec3{};
  std::vector<Vec3> list;
  int n = 0;
  for (const auto& op : job.ops) {
    Vec3 xp = job.cone ? x : turn(op.R, x);
    if (!job.cone)
      for (int i = 0; i < 3; ++i) xp[i] += op.t[i];
    Vec3 X{}, L{};
    fold(xp, X, L);
    // On a special position several operators give the same point; the first one supplies the
    // record and its moment.
    if (known(list, X)) continue;
    list.push_back(X);
    ++n;
    // Plain lines print the position xp as the operator left it, while the duplicate test uses the
    // folded X.
    if (!job.magnetic) {
      // Jdi -1 asks for ATOM/MK_P records, with no moment here.
      if (phase.Jdi == -1)
        write_magnetic_image(o, job, at, X, Vec3{}, Vec3{}, Vec3{}, 0.0f);
      else
        write_plain_image(o, at, n, xp);
      continue;
    }
    float Phi = 0.0f;
    Vec3 Rs{}, Is{};
    image_moment(job, at, op, X, L, k, Re, Im, Phi, Rs, Is);
    write_magnetic_image(o, job, at, X, Fc, Rs, Is, Phi);
  }
  if (!job.magnetic && std::abs(phase.Jdi) == 2) write_centred_images(o, job, at, lattice, list, n);
}

}  // namespace

std::string Write_Mag_Structure_File(const Run_Model::Control_File_Model& m, int ph, const std::string& name) {
  Atm_Job job(m, ph);
  const auto& phase = job.phase;
  job.a = std::abs(phase.Jbt);
  const int a = job.a;
  job.magnetic = a == 1 || a == 5 || a == 10 || (a == 15 && phase.Jdi != 2);
  job.modulated = a == 15;
  job.cone = a == 5;
  // Jbt -6 takes its positions from the Shubnikov operators although job.magnetic is false for it,
  // so its moments are not written.
  job.shubnikov = (a == 10 && phase.Isy == 2) || phase.Jbt == -6;
  job.pairs = phase.K_Equiv_Flag == "Y";
  // With equivalent pairs half the vectors are listed: Nvk 4 gives c = 2.
  job.c = job.pairs ? std::abs(phase.Nvk) / 2 : std::abs(phase.Nvk);
  job.irf = m.Pattern_Count() >= 1 ? m.In_Pattern(ph, 1).Irf : 0;
  job.ops = detail::Image_Operators(phase, job.magnetic, job.shubnikov, job.cone);
  job.off = m.Atom_Offset(ph);
  // Checked before the unit is opened, so a singular matrix leaves a file of that name untouched.
  if (job.cone && !cone_frame(job))
    return "The atom file " + name + " is not written: the cell-transformation matrix of phase " + std::to_string(ph) +
           " is singular";
  const int unit = 62;
  std::string why;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) return "The atom file " + name + " is not written: " + why;
  std::ostream& o = *fio::unit_stream(unit);
  write_atm_header(o, job);
  const Structure_Kernels::Moment_Record mom = Structure_Kernels::Convert_Moments(m, ph);
  const std::vector<Vec3> lattice = centrings(phase.SpG_Symbol);
  for (int j = 1; j <= phase.Nat; ++j) write_atom_images(o, job, mom, lattice, j);
  // A failure at closing is reported as well, since buffered output may fail only then.
  if (!fio::close_unit(unit, &why)) return "The atom file " + name + " is not written: " + why;
  return {};
}

}  // namespace Final_Outputs
