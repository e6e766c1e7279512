// Site constraints on a position: the shifts allowed at a site are the
// vectors that every rotation of its stabiliser leaves fixed, the null space
// of the stacked R - I.  Its reduced echelon form, with columns taken z, y,
// x, makes the earliest coordinates free and expresses each other one
// through them.
#include <cmath>
#include <ostream>
#include <utility>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes_detail.h"
#include "lib/refinement/refinement_codes/site_echelon.h"

namespace TELK_Refinement_Codes {

namespace CS = TELK_Crystallographic_Symmetry;

namespace {

using detail::kSiteTiny;

// How one coordinate follows the site: free, fixed, or ratio x coordinate
// `master` (0-based).
struct CoordTie {
  enum Kind { Free, Fixed, Tied } kind = Free;
  int master = -1;
  double ratio = 0.0;
};
using Ties = std::array<CoordTie, 3>;

// Rows are accumulated constraints on (x, y, z); returns the ties.
Ties ties_from_rows(std::vector<std::array<double, 3>> rows) {
  const detail::Site_Echelon e = detail::site_echelon(std::move(rows), {2, 1, 0});  // pivots z, y, x
  Ties ties;
  std::array<int, 3> pivot_row{-1, -1, -1};
  for (std::size_t r = 0; r < e.pivots.size(); ++r) pivot_row[static_cast<std::size_t>(e.pivots[r])] = static_cast<int>(r);
  for (int c = 0; c < 3; ++c) {
    if (pivot_row[c] < 0) continue;
    const auto& row = e.rows[static_cast<std::size_t>(pivot_row[c])];
    ties[c].kind = CoordTie::Fixed;
    for (int f = 0; f < 3; ++f) {
      if (f == c || pivot_row[f] >= 0 || std::fabs(row[f]) < kSiteTiny) continue;
      ties[c] = {CoordTie::Tied, f, -row[f]};  // c = -row[f] * f
      break;
    }
  }
  return ties;
}

void add_rows(const CS::IMat3& R, std::vector<std::array<double, 3>>& rows) {
  for (int i = 0; i < 3; ++i) {
    std::array<double, 3> row{};
    for (int j = 0; j < 3; ++j) row[j] = R[i][j] - (i == j ? 1.0 : 0.0);
    rows.push_back(row);
  }
}

// Three-character words of the report: "  0" fixed, the letter of the free
// coordinate (a, b, c for x, y, z) times the multiple that makes every tie
// to it whole ("2x,x,z" gives " 2a", "  a").
std::array<std::string, 3> words_of_ties(const Ties& t) {
  std::array<int, 3> scale{1, 1, 1};
  for (const CoordTie& c : t)
    if (c.kind == CoordTie::Tied && std::fabs(c.ratio - std::round(c.ratio)) > 1e-3)
      scale[static_cast<std::size_t>(c.master)] = 2;
  auto word = [](long long k, char letter) {
    std::string w = k == 1 ? std::string(1, letter) : k == -1 ? std::string("-") + letter : std::to_string(k) + letter;
    return std::string(w.size() < 3 ? 3 - w.size() : 0, ' ') + w;
  };
  std::array<std::string, 3> words;
  for (std::size_t c = 0; c < 3; ++c) {
    const CoordTie& ct = t[c];
    if (ct.kind == CoordTie::Fixed)
      words[c] = "  0";
    else if (ct.kind == CoordTie::Free)
      words[c] = word(scale[c], static_cast<char>('a' + c));
    else
      words[c] = word(fortran_io::nint(ct.ratio * scale[static_cast<std::size_t>(ct.master)]),
                      static_cast<char>('a' + ct.master));
  }
  return words;
}

// A rotoinversion whose only fixed point is the site (-3, -4, -6); the
// inversion itself is written as the other elements are.
bool point_element(const CS::IMat3& R) {
  bool inversion = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inversion = inversion && R[i][j] == (i == j ? -1 : 0);
  if (inversion) return false;
  std::vector<std::array<double, 3>> rows;
  add_rows(R, rows);
  const Ties t = ties_from_rows(rows);
  for (const CoordTie& c : t)
    if (c.kind != CoordTie::Fixed) return false;
  return true;
}

}  // namespace

namespace detail {

Site_Echelon site_echelon(std::vector<std::array<double, 3>> rows, const std::array<int, 3>& order) {
  Site_Echelon e;
  std::size_t r = 0;
  for (int col : order) {
    if (r == rows.size()) break;
    std::size_t best = r;
    for (std::size_t i = r; i < rows.size(); ++i)
      if (std::fabs(rows[i][col]) > std::fabs(rows[best][col])) best = i;
    if (std::fabs(rows[best][col]) < kSiteTiny) continue;
    std::swap(rows[r], rows[best]);
    const double p = rows[r][col];
    for (double& v : rows[r]) v /= p;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i == r) continue;
      const double f = rows[i][col];
      if (std::fabs(f) < kSiteTiny) continue;
      for (int k = 0; k < 3; ++k) rows[i][k] -= f * rows[r][k];
    }
    e.pivots.push_back(col);
    ++r;
  }
  e.rows = std::move(rows);
  return e;
}

}  // namespace detail

void Get_Position_Site_Constraints(const Vec3& x, const Space_Group_Type& spg, int& counter, IVec3& codes,
                                   Vec3& mult, const int* order, std::span<const int> ops,
                                   std::span<const Vec3> translations, std::ostream* lun) {
  std::vector<int> ptr;
  std::vector<Vec3> atr;
  if (order && *order >= 1 && ops.size() >= static_cast<std::size_t>(*order) &&
      translations.size() >= static_cast<std::size_t>(*order)) {
    ptr.assign(ops.begin(), ops.begin() + *order);
    atr.assign(translations.begin(), translations.begin() + *order);
  } else {
    const std::size_t room = std::max<std::size_t>(48, 2 * spg.SymOp.size());
    ptr.assign(room, 0);
    atr.assign(room, Vec3{});
    int n = 0;
    CS::Get_Stabilizer(x, spg, n, ptr, atr);
    ptr.resize(static_cast<std::size_t>(std::max(n, 1)));
    atr.resize(ptr.size());
    if (n < 1) ptr[0] = 1;
  }
  for (std::size_t i = 0; i < 3; ++i)
    if (codes[i] < 1 && std::fabs(mult[i]) > 0.001f) codes[i] = ++counter;

  if (lun) {
    *lun << '\n' << fortran_io::format("(a,3f10.5)", {std::string(" => Atom Position:"), double(x[0]), double(x[1]), double(x[2])}) << '\n';
    if (ptr.size() > 1) *lun << " => List of symmetry element of the stabilizer without identity:\n";
  }
  std::vector<std::array<double, 3>> rows;
  Ties ties;
  for (std::size_t j = 1; j < ptr.size(); ++j) {
    const int op = ptr[j];
    if (op < 1 || op > static_cast<int>(spg.SymOp.size())) continue;
    const CS::Sym_Oper_Type& so = spg.SymOp[static_cast<std::size_t>(op - 1)];
    add_rows(so.Rot, rows);
    ties = ties_from_rows(rows);
    if (!lun) continue;
    Vec3 t = so.Tr;
    for (int k = 0; k < 3; ++k) t[k] += atr[j][k];
    std::string optext, symbol;
    CS::Get_SymSymbI(so.Rot, t, optext);
    CS::Symmetry_Symbol_Xyz(optext, symbol);
    const std::array<std::string, 3> w = words_of_ties(ties);
    *lun << fortran_io::format("(a,i2,a,t20,a,t55,a,t90,a,3(a,2x))",
                               {std::string("     Operator "), static_cast<long long>(j + 1), std::string(": "),
                                text::strip(optext), text::strip(symbol),
                                std::string(point_element(so.Rot) ? "  ssymb:" : "  Ssymb:"), w[0], w[1], w[2]})
         << '\n';
  }
  if (rows.empty()) ties = Ties{};

  const IVec3 in_codes = codes;
  const Vec3 in_mult = mult;
  for (std::size_t c = 0; c < 3; ++c) {
    const CoordTie& t = ties[c];
    if (t.kind == CoordTie::Fixed) {
      codes[c] = 0;
      mult[c] = 0.0f;
    } else if (t.kind == CoordTie::Tied) {
      const auto m = static_cast<std::size_t>(t.master);
      codes[c] = in_codes[m];
      mult[c] = static_cast<float>(t.ratio * in_mult[m]);
    }
  }
  for (std::size_t c = 0; c < 3; ++c)
    if (std::fabs(mult[c]) < 0.001f) codes[c] = 0;

  if (lun) {
    const std::array<std::string, 3> w = words_of_ties(ties);
    *lun << fortran_io::format("(a,3i5)", {std::string("     Codes positions: "), static_cast<long long>(codes[0]),
                                           static_cast<long long>(codes[1]), static_cast<long long>(codes[2])})
         << '\n'
         << fortran_io::format("(a,3f5.1)", {std::string("     Multipliers    : "), double(mult[0]), double(mult[1]),
                                             double(mult[2])})
         << '\n'
         << "     Codes   string : ( " << w[0] << w[1] << w[2] << " )\n";
  }
}

}  // namespace TELK_Refinement_Codes
