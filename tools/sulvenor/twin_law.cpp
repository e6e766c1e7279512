// sulvenor: twin-law reader, set-up and domain indices.
#include "tools/sulvenor/twin_law.h"

#include <cmath>
#include <ostream>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/messages/console_messages.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Sulvenor {

namespace fio = fortran_io;
using Vec3 = Twin_Law::Vec3;
using Mat3 = Twin_Law::Mat3;

namespace {

using TELK_Math_3D::mat_mul;
using TELK_Math_3D::mat_vec;
using TELK_Math_3D::transpose;

// Reads a twin law from text lines, turns it into one index matrix per domain, and tells which
// domains contribute to a reflection. Read_Twin_Law stores the input as typed, Set_Twin_Law
// converts it according to typ and computes the inverses, and Get_Twin_Domains applies the result
// to each h. They must be called in that order on the same Twin_Law, which carries all state
// between them. When a UB matrix is given, domains whose indices are not integers can still count
// if their diffraction angles lie close to the observed ones.
Mat3 identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

bool read_matrix(const std::string& text, Mat3& m) {
  // Read into a temporary so that a failed read leaves the caller's matrix unchanged.
  Mat3 r{};
  if (fio::read_list(text, {&r[0][0], &r[0][1], &r[0][2], &r[1][0], &r[1][1], &r[1][2], &r[2][0], &r[2][1], &r[2][2]})
          .status != 0)
    return false;
  m = r;
  return true;
}

void matrix_rows(std::ostream& o, const Mat3& m) {
  for (const auto& row : m)
    o << std::string(19, ' ') << fio::write_F(row[0], 10, 5) << fio::write_F(row[1], 10, 5)
      << fio::write_F(row[2], 10, 5) << '\n';
}

// The width includes the nine leading blanks. Shorter lines are padded to it and longer ones are
// not cut.
void text_block(std::ostream& o, const std::vector<std::string>& lines, std::size_t width) {
  for (const std::string& l : lines) {
    std::string t = std::string(9, ' ') + l;
    if (t.size() < width) t.resize(width, ' ');
    o << t << '\n';
  }
}

// Difference of two angles in degrees, modulo 360.
float angle_gap(float a, float b) {
  // Taking the shorter way round makes 359 and 1 differ by 2, not 358. Without it, reflections
  // near the wrap of phi would miss their partner.
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

}  // namespace

// Returns the index of the line after TWIN_end, or the number of lines if the block is not closed,
// and -1 with `why` filled on error. Blank lines, lines starting with ! or # and unknown keywords
// are skipped. Keywords are case-sensitive and exactly eight characters long, and values start
// right after them.
int Read_Twin_Law(Twin_Law& t, const std::vector<std::string>& lines, std::size_t first, const std::string& file,
                  std::string& why) {
  t.ndom = 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    std::string b = lines[i].substr(0, std::min<std::size_t>(132, lines[i].size()));
    const auto a = b.find_first_not_of(' ');
    if (a == std::string::npos) continue;
    b = b.substr(a);
    if (b[0] == '!' || b[0] == '#') continue;
    const std::string key = b.substr(0, std::min<std::size_t>(8, b.size()));
    const std::string value = b.size() > 8 ? b.substr(8) : std::string();
    const auto fail = [&](const std::string& text) {
      why = text + "  (" + file + ", line " + std::to_string(i + 1) + ")";
      return -1;
    };
    // The count is checked before it grows, so ndom - 1 is a valid array position whenever this
    // returns true.
    const auto add_domain = [&]() {
      if (t.ndom >= kMaxDomains) return false;
      ++t.ndom;
      return true;
    };
    if (key == "TWIN_nam") {
      t.name = value.substr(0, std::min<std::size_t>(80, value.size()));
    } else if (key == "TWIN_typ") {
      int v = 0;
      if (fio::read_list(value, {&v}).status != 0) return fail(" => Error reading the TWIN law file, item: TWIN_typ");
      t.typ = v;
      // For type 4 the input indices already belong to domain 1, which has no TWIN_rot line.
      // Starting at 1 puts the first rotation in domain 2. The count is set, not raised, so
      // TWIN_typ must precede the TWIN_rot lines.
      if (v == 4) t.ndom = 1;
      if (v < 1 || v > 4) return fail(" => Illegal TWIN_typ: It should be 1,2 or 3!");
    } else if (key == "TWIN_trf") {
      if (!read_matrix(value, t.trf)) return fail(" => Error reading the TWIN law file, item: TWIN_trf");
      t.trf_given = true;
    } else if (key == "TWIN_rot") {
      float u = 0, v = 0, w = 0, g = 0;
      if (fio::read_list(value, {&u, &v, &w, &g}).status != 0)
        return fail(" => Error reading the TWIN law file, item: TWIN_rot");
      // A zero axis has no direction to rotate about; the negated test refuses NaN as well.
      if (!(u * u + v * v + w * w > 0.0f)) return fail(" => Error: the rotation axis of TWIN_rot is the zero vector");
      if (!add_domain()) return fail(" => Error: more than 24 domains in the twin law");
      const auto n = static_cast<std::size_t>(t.ndom - 1);
      t.axis[n] = {u, v, w};
      t.ang[n] = g;
      t.rot[n] = TELK_Crystal_Metrics::Rot_Matrix(t.axis[n], g);
    } else if (key == "TWIN_mat") {
      Mat3 m{};
      if (!read_matrix(value, m)) return fail(" => Error reading the TWIN law file, item: TWIN_mat");
      if (!add_domain()) return fail(" => Error: more than 24 domains in the twin law");
      t.mat[static_cast<std::size_t>(t.ndom - 1)] = m;
    } else if (key == "TWIN_ubm") {
      if (!read_matrix(value, t.ubm)) return fail(" => Error reading the TWIN law file, item: TWIN_ubm");
      t.ubm_given = true;
    } else if (key == "TWIN_mac") {
      t.mac = b.substr(8, std::min<std::size_t>(6, value.size()));
    } else if (key == "TWIN_spg") {
      const auto s = value.find_first_not_of(' ');
      t.spg = s == std::string::npos ? std::string() : value.substr(s, 20);
      while (!t.spg.empty() && t.spg.back() == ' ') t.spg.pop_back();
      t.spg_given = true;
    } else if (key == "TWIN_end") {
      t.read_done = true;
      return static_cast<int>(i + 1);
    }
  }
  t.read_done = true;
  return static_cast<int>(lines.size());
}

// Prints the input and replaces it by the final matrices. Call it once per twin law: the UB matrix
// and the domain matrices are overwritten in place, so a second call would convert already
// converted values. Returns false with `why` set when the input cannot be used; a law that was
// never read is accepted and does nothing.
bool Set_Twin_Law(Twin_Law& t, std::ostream& o, const TELK_Crystal_Metrics::Cell_Type* cell, std::string& why) {
  if (!t.read_done) return true;
  std::string name = t.name;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  o << "\n    INFORMATION GIVEN IN THE TWIN-LAW COMMANDS\n    ------------------------------------------\n\n";
  o << " => Name of the twin-law: " << name << '\n';
  if (t.typ >= 1 && t.typ <= 4) o << " => Type of the twin-law:  TWIN_typ=" << t.typ << " \n";
  switch (t.typ) {
    case 1:
      text_block(o,
                 {"The domains contributing to an observation have indices",
                  "obtained from the input (h,k,l) by multiplying the vector",
                  "(hkl) by the matrix P, so (hkl)n = P (hkl) {n=1, ndomains}",
                  "The domains contributing to each observation are those that",
                  "give integer indices (hkl)n after applying the matrix P.", "The new indices are (hkl)n."},
                 70);
      break;
    case 2:
      text_block(o,
                 {"The input indices are given w.r.t. the super-lattice. It is",
                  "supposed that a sub-lattice exist and the orientation of the",
                  "superlattice could have different orientational domains.",
                  "Each domain is entered as a matrix relating the superlattice",
                  "direct cell to the parent sub-lattice."},
                 71);
      break;
    case 3:
      text_block(o,
                 {"The input indices correspond to the first domain. The orientation",
                  "of the first domain with respect to a cartesian frame is given",
                  "by the user as well as for the other domains.",
                  "Each domain is given by the orientation in the Cartesian frame"},
                 75);
      text_block(o, {"of each cell parameter a, b, c. Only the direction is needed."}, 76);
      break;
    case 4:
      text_block(o,
                 {"The input indices correspond to the first domain. The orientation",
                  "of the n-domain (n/=1) is obtained by a rotation matrix for which",
                  "only the direction in the Busing-Levy cartesian frame attached to the",
                  "crystal and the value of the angle are given. The program calculates",
                  "the Cartesian vectors  z1(n)= U R(n) B h for h indices corresponding to",
                  "all equivalent reflections plus those that have a close value of",
                  "d-spacing. If |z1(n)-z1(1)| < delta the corresponding indices may",
                  "contribute to the total intensity."},
                 81);
      o << std::string(10, ' ') << '\n';
      break;
    default: break;
  }
  TELK_Math_3D::Set_Eps(0.001f);
  o << " => Epsilon for real/integer comparisons set to: " << fio::write_F(0.001, 6, 3) << '\n';
  o << " => Number of matrices describing the twin-law: " << fio::write_I(t.ndom, 3) << '\n';
  if (t.typ == 4) {
    // Starts at 2 because domain 1 is the reference and has no rotation of its own.
    for (int n = 2; n <= t.ndom; ++n) {
      const auto k = static_cast<std::size_t>(n - 1);
      o << "\n => Input axis and angle for domain Number: " << fio::write_I(n, 3) << '\n';
      o << "            [uvw]=[" << fio::write_F(t.axis[k][0], 10, 5) << fio::write_F(t.axis[k][1], 10, 5)
        << fio::write_F(t.axis[k][2], 10, 5) << "]   ang=" << fio::write_F(t.ang[k], 10, 5) << '\n';
      o << "    Rotation matrix: \n";
      matrix_rows(o, t.rot[k]);
    }
  } else {
    for (int n = 1; n <= t.ndom; ++n) {
      o << " => Input matrix for domain Number: " << fio::write_I(n, 3) << '\n';
      matrix_rows(o, t.mat[static_cast<std::size_t>(n - 1)]);
    }
  }
  if (t.ubm_given) {
    o << "\n\n => Input UB-Matrix:   \n";
    matrix_rows(o, t.ubm);
    if (t.trf_given) {
      o << " => Transformation Matrix:   \n";
      matrix_rows(o, t.trf);
      // The transformation multiplies from the right, since it acts on the indices before UB does.
      // The inverse below must be taken after this step to match.
      t.ubm = mat_mul(t.ubm, t.trf);
      o << " => Transformed UB-Matrix:   \n";
      matrix_rows(o, t.ubm);
    }
    t.ubinv = TELK_Math_3D::Invert_sp(t.ubm);
    o << " => Inverse of UB-Matrix:   \n";
    matrix_rows(o, t.ubinv);
  }
  if ((t.typ == 3 || t.typ == 4) && cell == nullptr) {
    why = t.typ == 3 ? " => Error: fow TWIN_typ=3, cell must be given!" : " => Error: for TWIN_typ=4, cell must be given!";
    return false;
  }
  // Without a usable type there is no rule for converting the matrices, so they stay as entered
  // and Get_Twin_Domains marks no domain.
  if (t.typ < 1 || t.typ > 4) return true;
  // Final matrices.
  if (t.typ == 2) {
    // The inverse is taken before the loop because its first pass overwrites mat[0]. Every matrix
    // then refers to the first domain, whose own becomes the identity apart from rounding.
    const Mat3 q = TELK_Math_3D::Invert_sp(t.mat[0]);
    for (int n = 0; n < t.ndom; ++n) t.mat[static_cast<std::size_t>(n)] = mat_mul(t.mat[static_cast<std::size_t>(n)], q);
  } else if (t.typ == 3) {
    Mat3 g{};
    for (int n = 0; n < t.ndom; ++n) {
      Mat3 a = t.mat[static_cast<std::size_t>(n)];
      // Only directions are entered, so each row is normalised and given its cell length: (0, 0,
      // 2) with a length of 7 becomes (0, 0, 7). A zero row cannot be normalised and ends the
      // set-up.
      for (int k = 0; k < 3; ++k) {
        const float len = std::sqrt(a[k][0] * a[k][0] + a[k][1] * a[k][1] + a[k][2] * a[k][2]);
        if (!(len > 0.0f)) {
          why = " => Error: for TWIN_typ=3 the direction " + std::to_string(k + 1) + " of domain " +
                std::to_string(n + 1) + " is the zero vector";
          return false;
        }
        for (float& x : a[k]) x = x / len * cell->Cell_Len[k];
      }
      const Mat3 s = transpose(TELK_Math_3D::Invert_sp(a));
      // Built from the first domain and reused for the others, so the loop must start at 0. For
      // that domain the two factors made from `a` cancel, leaving GD times GR.
      if (n == 0) g = mat_mul(transpose(a), cell->GR);
      t.mat[static_cast<std::size_t>(n)] = mat_mul(mat_mul(cell->GD, s), g);
    }
  } else if (t.typ == 4) {
    // Domain n sees the scattering vector U B h of domain 1 as U R(n) B h(n).
    t.mat[0] = identity();
    // Solving U B h = U R B h(n) for h(n) cancels U and leaves inverse(B) inverse(R) B h. The
    // transpose serves as inverse(R) because a rotation matrix is orthogonal.
    for (int n = 1; n < t.ndom; ++n)
      t.mat[static_cast<std::size_t>(n)] =
          mat_mul(mat_mul(cell->BL_Minv, transpose(t.rot[static_cast<std::size_t>(n)])), cell->BL_M);
  }
  o << " => Final direct and inverse matrices acting on (hkl): \n";
  for (int n = 0; n < t.ndom; ++n) {
    const auto k = static_cast<std::size_t>(n);
    // The inverse takes indices of a domain back to those of domain 1; the angle comparison in
    // Get_Twin_Domains depends on it.
    t.inv[k] = TELK_Math_3D::Invert_sp(t.mat[k]);
    o << " => Matrices for domain Number: " << fio::write_I(n + 1, 3) << '\n';
    for (int r = 0; r < 3; ++r) {
      o << std::string(9, ' ');
      for (int c = 0; c < 3; ++c) o << fio::write_F(t.mat[k][r][c], 10, 5);
      o << "     ";
      for (int c = 0; c < 3; ++c) o << fio::write_F(t.inv[k][r][c], 10, 5);
      o << '\n';
    }
  }
  return true;
}

// Gives the angles in degrees at which h diffracts, for the normal setting or, with geom 2, the
// equivalent one with chi and phi turned over. A vector that is too short or out of reach leaves
// all four angles at 0; only the second case prints a message.
void Bisecting_Angles(const Mat3& ub, const Vec3& h, float wave, float& tth, float& om, float& ch, float& ph, int geom,
                      std::ostream* console) {
  Vec3 z = mat_vec(ub, h);
  tth = om = ch = ph = 0.0f;
  const float r = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  // Must precede the division by r; so short a vector has no usable direction.
  if (r < 1.0e-5f) return;
  for (float& c : z) c /= r;
  // Bragg's law with r = 1/d: sin(theta) = wave / (2d). For wave 1 and r 0.5 this is 0.25, so
  // omega is 14.4775 degrees. Above 1 no angle exists, hence the test before the arcsine.
  const float s = wave * r / 2.0f;
  if (s > 1.0f) {
    TELK_Messages::Console::Error_Message(" => Reciprocal vector outside resolution sphere!", console);
    return;
  }
  om = TELK_Math_General::Asind_sp(s);
  tth = 2.0f * om;
  TELK_Math_General::Rtan_sp(z[1], z[0], ph, "deg");
  TELK_Math_General::Rtan_sp(z[2], std::sqrt(z[0] * z[0] + z[1] * z[1]), ch, "deg");
  if (geom == 2) ch = 180.0f - ch, ph += 180.0f;
  if (ph > 180.0f) ph -= 360.0f;
  if (ph < -180.0f) ph += 360.0f;
  if (ch > 180.0f) ch -= 360.0f;
  if (ch < -180.0f) ch += 360.0f;
  // Chi ends in the range from -160 up to, but not including, 200. A chi of 190 is first folded to
  // -170 and brought back to 190 here, while 270 stays at -90.
  if (ch >= -180.0f && ch < -160.0f) ch += 360.0f;
}

// For each domain sets idom to 1 if it contributes, 0 if not and -1 if its reflection is absent in
// `group`, with the domain's indices in hn. `obs` holds two-theta, omega, chi and phi in that
// order; without it, or without a UB matrix, only integer indices count.
void Get_Twin_Domains(const Twin_Law& t, const Vec3& h, std::array<Vec3, kMaxDomains>& hn,
                      std::array<int, kMaxDomains>& idom, const std::array<float, 4>* obs,
                      const TELK_Crystallographic_Symmetry::Space_Group_Type* group, std::ostream* console) {
  idom.fill(0);
  if (t.typ == 1) {
    for (int n = 0; n < t.ndom; ++n) {
      const auto k = static_cast<std::size_t>(n);
      // In type 1 domain 1 is tested like the others; the remaining types take it as contributing
      // without a test.
      hn[k] = mat_vec(t.mat[k], h);
      if (TELK_Math_General::ZbelongV(hn[k])) idom[k] = 1;
    }
  } else if (t.typ >= 2 && t.typ <= 4) {
    hn[0] = h;
    idom[0] = 1;
    for (int n = t.ndom - 1; n >= 1; --n) {
      const auto k = static_cast<std::size_t>(n);
      hn[k] = mat_vec(t.mat[k], h);
      if (TELK_Math_General::ZbelongV(hn[k])) {
        idom[k] = 1;
        continue;
      }
      if (!t.ubm_given || obs == nullptr) continue;
      Vec3 hi{};
      // The nearest integer reflection of this domain is expressed in the indices of domain 1,
      // where the UB matrix applies, and its angles are compared with the observed ones. The
      // rounded indices serve only this test; hn keeps the real values.
      for (int c = 0; c < 3; ++c) hi[c] = static_cast<float>(fio::nint(hn[k][c]));
      const Vec3 hb = mat_vec(t.inv[k], hi);
      // Outside the resolution sphere the angles are 0 and compared as such.
      float tth = 0, om = 0, ch = 0, ph = 0;
      Bisecting_Angles(t.ubm, hb, t.lambda, tth, om, ch, ph, 0, console);
      const auto& a = *obs;
      // All four angles must agree within the tolerance; a single one outside it excludes the
      // domain.
      if (angle_gap(a[0], tth) < t.overlap_tol && angle_gap(a[1], om) < t.overlap_tol &&
          angle_gap(a[2], ch) < t.overlap_tol && angle_gap(a[3], ph) < t.overlap_tol)
        idom[k] = 1;
    }
  } else {
    return;
  }
  // Runs last, so an absence overrides a domain accepted above. Both branches have filled hn for
  // all ndom domains by now.
  if (group != nullptr)
    for (int n = 0; n < t.ndom; ++n)
      if (TELK_Reflections_Utilities::Hkl_AbsentR(hn[static_cast<std::size_t>(n)], *group))
        idom[static_cast<std::size_t>(n)] = -1;
}

}  // namespace TELK_Sulvenor
