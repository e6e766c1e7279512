// TELK_Crystal_Metrics: change of setting, primitive cells, zone bases, the
// cell report and the binary cell record.
#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <span>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/cryst_types/crystal_metrics_internal.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Crystal_Metrics {

using TELK_Math_General::Acosd_sp;

// The new cell is derived from the metric tensor alone, so Celln takes none of the old frame code
// or deviations. Set_Crystal_Cell gets only lengths and angles and reports a bad result through
// the module's error state. Cell is last read before Celln is written.
void Change_Setting_Cell(const Cell_Type& Cell, const Mat3& Mat, Cell_Type& Celln,
                         const std::optional<std::string>& MatKind) {
  Mat3 m = Mat;  // rows: new axes on the old ones
  // International Tables list the new axes as columns, so that form is transposed to rows first.
  // Only the first two letters count, both in the same case: "It" leaves the matrix as given.
  if (MatKind && MatKind->size() >= 2 && (MatKind->substr(0, 2) == "IT" || MatKind->substr(0, 2) == "it"))
    m = detail::transpose(Mat);
  Vec3 len{}, ang{};
  detail::params_from_metric(detail::transform_metric(m, Cell.GD), len, ang);
  Set_Crystal_Cell(len, ang, Celln);
}

// The first non-blank character of Lat_Type picks the centring. A blank string or a letter without
// a case copies the whole record, deviations and frame included, with the identity. The other
// cases rebuild P_Cell from lengths and angles only.
void Get_Primitive_Cell(const std::string& Lat_Type, const Cell_Type& C_Cell, Cell_Type& P_Cell, Mat3& Transfm) {
  constexpr float t1 = 0.33333334f, t2 = 0.6666667f;
  const std::size_t p = Lat_Type.find_first_not_of(' ');
  const char c = p == std::string::npos ? ' ' : Lat_Type[p];
  Mat3 t{};
  switch (c) {
    // Each row is a primitive axis on the conventional axes. The determinants are positive, so
    // handedness is kept, and give the volume ratio: 1/2 for A, B, C and I, 1/3 for R, 1/4 for F.
    case 'A': case 'a': t = {{{1, 0, 0}, {0, 0.5f, 0.5f}, {0, -0.5f, 0.5f}}}; break;
    case 'B': case 'b': t = {{{0.5f, 0, 0.5f}, {0, 1, 0}, {-0.5f, 0, 0.5f}}}; break;
    case 'C': case 'c': t = {{{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}}}; break;
    case 'I': case 'i': t = {{{1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}}}; break;
    case 'R': case 'r': t = {{{t2, t1, t1}, {-t1, t1, t1}, {-t1, -t2, t1}}}; break;
    case 'F': case 'f': t = {{{0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}}}; break;
    default:
      P_Cell = C_Cell;
      Transfm = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
      return;
  }
  std::array<Vec3, 3> ax{};
  // The columns of Cr_Orth_cel are the Cartesian a, b and c, so r runs over Cartesian components
  // and ax[i] is the i-th primitive axis in that frame.
  for (int i = 0; i < 3; ++i)
    for (int r = 0; r < 3; ++r)
      ax[i][r] = t[i][0] * C_Cell.Cr_Orth_cel[r][0] + t[i][1] * C_Cell.Cr_Orth_cel[r][1] +
                 t[i][2] * C_Cell.Cr_Orth_cel[r][2];
  Vec3 len{}, ang{};
  for (int i = 0; i < 3; ++i) len[i] = std::sqrt(detail::dot(ax[i], ax[i]));
  // Each angle lies between the two axes of the other indices. An F cell with a = 4 has axes such
  // as (2, 2, 0) and (0, 2, 2): length 2.828, scalar product 4, cosine 4/8, angle 60.
  ang[0] = Acosd_sp(detail::dot(ax[1], ax[2]) / (len[1] * len[2]));
  ang[1] = Acosd_sp(detail::dot(ax[0], ax[2]) / (len[0] * len[2]));
  ang[2] = Acosd_sp(detail::dot(ax[0], ax[1]) / (len[0] * len[1]));
  Set_Crystal_Cell(len, ang, P_Cell);
  Transfm = t;
}

namespace {

// Bound of an index range, capped at lim before the conversion to int.
int index_bound(double r, int lim) {
  // The negated test matters: a plain r >= lim is false for NaN, which would then reach the
  // conversion to int, undefined for NaN and for values out of range.
  if (!(r < lim)) return lim;  // also NaN
  // With -1 the caller's loop starts at -1 and needs j >= 1, so it does not run.
  if (r < 0.0) return -1;     // an empty range
  return static_cast<int>(fortran_io::nint(r));
}

// Turns the vector round when two or more components are negative, or when its only non-zero one
// is: (-1, -2, 3) becomes (1, 2, -3) and (0, 0, -1) becomes (0, 0, 1), while (-1, 1, 0) stays.
void canonical_sign(IVec3& v) {
  int neg = 0, zero = 0;
  for (int x : v) {
    if (x < 0) ++neg;
    if (x == 0) ++zero;
  }
  if (neg >= 2 || (neg == 1 && zero == 2))
    for (int& x : v) x = -x;
}

}  // namespace

// Searches integer vectors x with x.U = 0 for the shortest one and the shortest not collinear with
// it. Without Mode they are reciprocal vectors up to 1/Dmin long; with Mode, whatever its text,
// direct vectors up to Dmin long.
void Get_Basis_from_UVW(float Dmin, const IVec3& U, const Cell_Type& Cell, Zone_Basis_Type& ZoneB, bool& Mode_Found,
                        const std::optional<std::string>& Mode) {
  ZoneB.Layer = 0;
  Mode_Found = false;
  ZoneB.UVW = U;
  int m = 0;
  // The component largest in size becomes the divisor below; it is zero only if U is null.
  for (int i = 1; i < 3; ++i)
    if (std::abs(U[i]) > std::abs(U[m])) m = i;
  // Starting values, which stay in the result when no vector replaces them; Mode_Found tells the
  // caller whether both were replaced.
  ZoneB.Vec1 = {71, 121, 113};
  ZoneB.Vec2 = {117, 91, -111};
  if (U[m] == 0) {  // no zone axis: nothing lies "perpendicular" to it
    canonical_sign(ZoneB.Vec1);
    canonical_sign(ZoneB.Vec2);
    return;
  }
  const int r = m == 0 ? 1 : 0;
  const int s = m == 2 ? 1 : 2;
  IVec3 u = U;
  if (u[m] < 0)
    for (int& x : u) x = -x;
  const int L = 3 * std::abs(u[m]);
  const bool direct = Mode.has_value();
  const Mat3& G = direct ? Cell.GD : Cell.GR;
  // Squared length limit, compared with v. In the reciprocal case a Dmin of zero makes it
  // infinite, and the index bounds then fall back to L.
  const float lim = direct ? Dmin * Dmin : 1.0f / (Dmin * Dmin);
  int jmax = 0, kmax = 0;
  if (direct) {
    jmax = index_bound(static_cast<double>(Dmin) / Cell.Cell_Len[r] + 1.0, L);
    kmax = index_bound(static_cast<double>(Dmin) / Cell.Cell_Len[s] + 1.0, L);
  } else {
    // An index h is the scalar product of the reciprocal vector with a, so |h| cannot exceed
    // a/Dmin. For a = 10 and Dmin = 3 the bound is nint(4.33) = 4, unless L is smaller.
    jmax = index_bound(Cell.Cell_Len[r] / static_cast<double>(Dmin) + 1.0, L);
    kmax = index_bound(Cell.Cell_Len[s] / static_cast<double>(Dmin) + 1.0, L);
  }
  // The starting value is also a ceiling: a vector with v of 1.0e5 or more is not stored.
  float v1 = 1.0e5f, v2 = 1.0e5f;
  int n1 = 0, n2 = 0;
  // Downward loops meet x before -x. Both have the same v and the comparisons are strict, so the
  // first one met is kept.
  for (int j = jmax; j >= -jmax; --j)
    for (int k = kmax; k >= -kmax; --k) {
      if (j == 0 && k == 0) continue;
      const int q = -(j * u[r] + k * u[s]);
      // Solves x.U = 0 for x[m] and drops non-integers. For U = (1, 2, 0), j = 1 gives q = -1, not
      // divisible by 2; j = 2 gives x = (2, -1, k).
      if (q % u[m] != 0) continue;
      IVec3 x{};
      x[m] = q / u[m];
      x[r] = j;
      x[s] = k;
      float v = 0.0f;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) v += x[a] * G[a][b] * x[b];
      if (v > lim || v < 1.0e-20f) continue;
      if (v < v1) {
        if (!TELK_Math_General::Co_Linear_I(x, ZoneB.Vec1, 3)) {
          // The former shortest vector moves to Vec2 unless it is only a starting value. If it is
          // collinear with x it is dropped, and Vec2 stays valid. Either way v1 <= v2 holds.
          if (n1 > 0) {
            ZoneB.Vec2 = ZoneB.Vec1;
            v2 = v1;
            ++n2;
          }
        }
        ZoneB.Vec1 = x;
        v1 = v;
        ++n1;
      } else if (v < v2 && !TELK_Math_General::Co_Linear_I(x, ZoneB.Vec1, 3)) {
        ZoneB.Vec2 = x;
        v2 = v;
        ++n2;
      }
    }
  Mode_Found = n1 >= 1 && n2 >= 1;
  canonical_sign(ZoneB.Vec1);
  canonical_sign(ZoneB.Vec2);
}

// ---- Report -------------------------------------------------------------------

namespace {

// dl and dr are the decimals of the left and right matrix.
void matrix_pair(std::ostream& out, const Mat3& l, int dl, const Mat3& r, int dr) {
  for (int i = 0; i < 3; ++i) {
    std::string s;
    for (int j = 0; j < 3; ++j) fortran_io::append_F(s, l[i][j], 12, dl);
    s += "      ";
    for (int j = 0; j < 3; ++j) fortran_io::append_F(s, r[i][j], 12, dr);
    out << s << '\n';
  }
}

}  // namespace

void Write_Crystal_Cell(const Cell_Type& Celda, std::ostream& out) {
  using fortran_io::write_F;
  const Vec3& a = Celda.Cell_Len;
  const Vec3& g = Celda.Cell_Ang;
  const Vec3& ra = Celda.RCell_Len;
  const Vec3& rg = Celda.RCell_Ang;
  out << '\n'
      << "        Metric information:\n"
      << "        -------------------\n"
      << '\n'
      << " => Direct cell parameters:\n"
      << '\n';
  out << "         a = " << write_F(a[0], 12, 4) << "      b = " << write_F(a[1], 12, 4) << "      c = "
      << write_F(a[2], 12, 4) << '\n';
  out << "     alpha = " << write_F(g[0], 12, 3) << "   beta = " << write_F(g[1], 12, 3) << "  gamma = "
      << write_F(g[2], 12, 3) << '\n';
  out << "                        Direct Cell Volume = " << write_F(Celda.Cell_Vol, 12, 4) << '\n' << '\n';
  out << " => Reciprocal cell parameters:\n" << '\n';
  out << "         a*= " << write_F(ra[0], 12, 6) << "      b*= " << write_F(ra[1], 12, 6) << "      c*= "
      << write_F(ra[2], 12, 6) << '\n';
  out << "     alpha*= " << write_F(rg[0], 12, 3) << "   beta*= " << write_F(rg[1], 12, 3) << "  gamma*= "
      << write_F(rg[2], 12, 3) << '\n';
  // Eight decimals, because the value is small: a direct volume of 210 gives 0.00476190.
  out << "                    Reciprocal Cell Volume = " << write_F(Celda.RCell_Vol, 12, 8) << '\n' << '\n';
  out << " => Direct and Reciprocal Metric Tensors:\n" << '\n';
  out << "                   GD                                       GR\n";
  matrix_pair(out, Celda.GD, 4, Celda.GR, 6);
  out << '\n';
  if (Celda.Orth_Code == "A" || Celda.Orth_Code == "a")
    out << " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   \n";
  else
    out << " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   \n";
  out << '\n';
  out << "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix\n";
  out << "              Cr_Orth_cel                               Orth_Cr_cel  \n";
  matrix_pair(out, Celda.Cr_Orth_cel, 4, Celda.Orth_Cr_cel, 6);
  out << '\n';
  out << "     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix\n";
  out << "                BL_M                                      BL_Minv  \n";
  // The decimals swap sides here: BL_M holds reciprocal lengths and needs six, its inverse direct
  // ones.
  matrix_pair(out, Celda.BL_M, 6, Celda.BL_Minv, 4);
}

void Write_Crystal_Cell(const Cell_Type& Celda, std::ostream* Lun) { Write_Crystal_Cell(Celda, Lun ? *Lun : std::cout); }

// ---- Binary record --------------------------------------------------------------

namespace {

// Shifts fix the order at lowest byte first on any host: 1.0f is written as 00 00 80 3F.
void put_float(std::string& buf, float x) {
  const std::uint32_t u = std::bit_cast<std::uint32_t>(x);
  for (int k = 0; k < 4; ++k) buf.push_back(static_cast<char>((u >> (8 * k)) & 0xFFu));
}

float get_float(const unsigned char* p) {
  std::uint32_t u = 0;
  // The cast comes before the shift; a byte of 0x80 or more promoted to int would not fit after a
  // shift by 24.
  for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(p[k]) << (8 * k);
  return std::bit_cast<float>(u);
}

void put_mat(std::string& buf, const Mat3& m) {
  // Column by column; the index 3 * j + i in Read_Bin_Crystal_Cell depends on this order.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) put_float(buf, m[i][j]);
}

}  // namespace

// The record has no header or tags, so the field order is the format and must match the reader: 72
// bytes of vectors, 216 of matrices, 8 of volumes and 1 of frame code, 297 in all. Len_Aux is not
// written.
void Write_Bin_Crystal_Cell(const Cell_Type& Celda, std::ostream& Lun) {
  std::string buf;
  buf.reserve(Bin_Cell_Size);
  for (const Vec3* v : {&Celda.Cell_Len, &Celda.Cell_Ang, &Celda.Len_Sigma, &Celda.Ang_Sigma, &Celda.RCell_Len,
                        &Celda.RCell_Ang})
    for (float x : *v) put_float(buf, x);
  for (const Mat3* m : {&Celda.GD, &Celda.GR, &Celda.Cr_Orth_cel, &Celda.Orth_Cr_cel, &Celda.BL_M, &Celda.BL_Minv})
    put_mat(buf, *m);
  put_float(buf, Celda.Cell_Vol);
  put_float(buf, Celda.RCell_Vol);
  // Exactly one byte keeps the length fixed; an empty code therefore reads back as a single blank.
  buf.push_back(Celda.Orth_Code.empty() ? ' ' : Celda.Orth_Code[0]);
  Lun.write(buf.data(), static_cast<std::streamsize>(buf.size()));
}

// Fields are filled as they arrive, so a stream that ends early gives Ok = false with the earlier
// fields already replaced. Derived values are taken as stored, not recomputed.
void Read_Bin_Crystal_Cell(Cell_Type& Celda, std::istream& Lun, bool& Ok) {
  Ok = true;
  // Sized for the largest single read, a matrix of nine floats.
  unsigned char b[36];
  auto read = [&](std::size_t n) {
    if (!Lun.read(reinterpret_cast<char*>(b), static_cast<std::streamsize>(n))) {
      Ok = false;
      return false;
    }
    return true;
  };
  for (Vec3* v : {&Celda.Cell_Len, &Celda.Cell_Ang, &Celda.Len_Sigma, &Celda.Ang_Sigma, &Celda.RCell_Len,
                  &Celda.RCell_Ang}) {
    if (!read(12)) return;
    for (int i = 0; i < 3; ++i) (*v)[i] = get_float(b + 4 * i);
  }
  for (Mat3* m : {&Celda.GD, &Celda.GR, &Celda.Cr_Orth_cel, &Celda.Orth_Cr_cel, &Celda.BL_M, &Celda.BL_Minv}) {
    if (!read(36)) return;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) (*m)[i][j] = get_float(b + 4 * (3 * j + i));
  }
  if (!read(4)) return;
  Celda.Cell_Vol = get_float(b);
  if (!read(4)) return;
  Celda.RCell_Vol = get_float(b);
  if (!read(1)) return;
  Celda.Orth_Code = std::string(1, static_cast<char>(b[0]));
}

}  // namespace TELK_Crystal_Metrics
