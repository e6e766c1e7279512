// The operator table of the group of k in standard form and the report of
// its irreps: counts, the long listing, the symbolic table and its constants.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/representations/kirenza.h"
#include "tools/representations/symbolic_text.h"

namespace TELK_Representations {
namespace {

namespace CS = TELK_Crystallographic_Symmetry;
namespace MG = TELK_Math_General;
namespace SU = TELK_String_Utilities;

// Blanks removed (the library keeps the length of the text).
std::string pack(const std::string& t) { return text::rtrim(SU::Pack_String(t)); }
using fortran_io::write_F;
using fortran_io::write_I;

// Entry f here names entry f of kFractionValues, so both lists need the same length and order;
// exponent_text finds a fraction by value and prints it by text.
constexpr std::array<const char*, 11> kFractionTexts = {"1/2", "1/3", "2/3", "1/4", "3/4", "1/6",
                                                        "5/6", "1/8", "3/8", "5/8", "7/8"};
constexpr std::array<float, 11> kFractionValues = {0.5f,   1.0f / 3, 2.0f / 3, 0.25f,  0.75f, 1.0f / 6,
                                                   5.0f / 6, 0.125f, 0.375f,   0.625f, 0.875f};
// Printed under the fraction texts in the heading, one letter per fraction in the same order, so p
// stands for 1/2 and z for 7/8.
constexpr std::string_view kTranslationLetters = "pqrstuvwxyz";
// Letters of the constants (i, j and l left out), then their capitals.
constexpr std::string_view kConstantLetters = "abcdefghkmnopqrstuvwABCDEFGHKMNOPQRSTUVW";

// Complex phases met in the matrices and the symbol of each.
struct Constants {
  // In turns, in the order of collection; symbol[m] belongs to phase[m], so the two must grow
  // together.
  std::vector<float> phase;
  // Two characters each: a blank or a minus sign, then the letter. collect relies on this when it
  // forms the symbol of an opposite phase.
  std::vector<std::string> symbol;
  // First stored phase within 0.001 of a turn, or -1. The distance does not wrap, so 0.9999 and 0
  // count as different phases.
  int find(float theta) const {
    for (std::size_t m = 0; m < phase.size(); ++m)
      if (std::fabs(theta - phase[m]) <= 0.001f) return static_cast<int>(m);
    return -1;
  }
  // Gives a new phase the next letter, unless it is a quarter turn or lies half a turn from a
  // stored one. The letter follows the position, not the letters used: after 0.125 (a) and 0.625
  // (-a) the next new phase takes c.
  void collect(float theta) {
    if (find(theta) >= 0) return;
    const std::size_t m = phase.size();
    std::string s = " ";
    s += m < kConstantLetters.size() ? kConstantLetters[m] : '*';
    if (std::fabs(theta - 0.25f) < 0.001f) s = " i";
    if (std::fabs(theta - 0.75f) < 0.001f) s = "-i";
    // Half a turn changes the sign of the factor, so the phase borrows the letter of its opposite
    // with the other sign. This overrides the quarter turns with the same outcome: 0.25 after a
    // stored -i gives i.
    for (std::size_t q = 0; q < m; ++q)
      if (std::fabs(std::fabs(phase[q] - theta) - 0.5f) <= 0.001f) {
        s = std::string(1, symbol[q][0] == ' ' ? '-' : ' ') + symbol[q][1];
        break;
      }
    phase.push_back(theta);
    symbol.push_back(s);
  }
};

// Text of one element in the long listing.
std::string element_text(float re, float im) {
  // Real elements take the first branch, complex ones with a non-integral real part the second,
  // and the rest are put together piece by piece. The pair 0.5 and -0.866 gives 0.5000-0.8660i,
  // the pair 0 and 1 gives i.
  std::string t;
  const auto integer = [](float v) { return write_I(fortran_io::nint(v), 0); };
  if (MG::NegligibleR(im)) {
    t = MG::ZbelongN(re) ? integer(re) : pack(write_F(re, 10, 4));
  } else if (!MG::ZbelongN(re)) {
    t = pack(write_F(re, 10, 4)) + (im > 0 ? "+" : "") + pack(write_F(im, 10, 4)) + "i";
  } else {
    if (!MG::NegligibleR(re)) t = integer(re) + (im > 0 ? "+" : "");
    if (!MG::ZbelongN(im)) {
      // A non-integral imaginary part keeps its decimals.
      t += pack(write_F(im, 10, 4)) + "i";
    } else {
      const long long m = fortran_io::nint(im);
      t += m == 1 ? "i" : m == -1 ? "-i" : write_I(m, 0) + "i";
    }
  }
  // A text without a leading minus gets a blank in its place, which keeps signed and unsigned
  // elements in line. With a negative imaginary part the real part must be positive, since 0-1i is
  // written as -i.
  const bool lead = MG::NegligibleR(im) ? re >= 0 : im < 0 ? re > 0 : (re >= 0 || MG::NegligibleR(re));
  return lead ? " " + t : t;
}

// A value within the module tolerance of an integer or of i/j (j up to 24).
bool is_fraction(float v) {
  if (MG::ZbelongN(v)) return true;
  for (int j = 2; j <= 24; ++j)
    for (int i = 1; i <= 24; ++i)
      if (std::fabs(v - static_cast<float>(i) / static_cast<float>(j)) <= MG::Epsg) return true;
  return false;
}

std::string fraction(float v) {
  std::string f;
  SU::Get_Fraction_2Dig(v, f);
  return text::strip(f);
}

// The exponent of a constant with fractions and the components of k; empty
// when none is found.
std::string exponent_text(float c, const Vec3& k) {
  // Three attempts, each made only while nothing has been found: c as a plain fraction, c as a
  // fraction of one component, and c as such a multiple plus an entry of kFractionValues. With kx
  // = 0.37, c = 0.185 is half of kx and c = 0.685 is half of kx plus 1/2.
  static const char* names[3] = {"kx", "ky", "kz"};
  std::string t;
  if (is_fraction(c)) {
    t = fraction(c);
  } else {
    // Components near zero are passed over because they would be divisors. x comes before y and z,
    // so of equal components the first is named.
    for (int i = 0; i < 3 && t.empty(); ++i)
      if (std::fabs(k[i]) > 0.001f && is_fraction(c / k[i])) t = fraction(c / k[i]) + "." + names[i];
    for (int i = 0; i < 3 && t.empty(); ++i) {
      if (std::fabs(k[i]) <= 0.001f) continue;
      for (std::size_t f = 0; f < kFractionValues.size() && t.empty(); ++f)
        if (is_fraction((c - kFractionValues[f]) / k[i]))
          t = fraction((c - kFractionValues[f]) / k[i]) + "." + names[i] + "+" + kFractionTexts[f];
    }
  }
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  return text::strip(t);
}

// A text right-aligned in n characters.
std::string right(const std::string& s, std::size_t n) { return s.size() >= n ? s : std::string(n - s.size(), ' ') + s; }

// One field of the symbolic table: content of L characters in a field of w+1.
std::string symbolic_field(float mod, float theta, const Constants& cs, int w, int L) {
  // The phase is in turns. Symbols are used only where the imaginary part counts; real elements
  // are printed as signed numbers, so modulus 1 at phase 0.5 is -1 and not a letter.
  const double a = 2.0 * std::numbers::pi * theta;
  const float re = static_cast<float>(mod * std::cos(a)), im = static_cast<float>(mod * std::sin(a));
  std::string f;
  const int m = MG::NegligibleR(im) ? -1 : cs.find(theta);
  if (m >= 0) {
    const std::string& sym = cs.symbol[static_cast<std::size_t>(m)];
    f = !MG::ZbelongN(mod) ? write_F(mod, 4, 1) + ":" + sym : L == 1 ? sym.substr(0, 1) : right(sym, L);
  } else if (MG::ZbelongN(re)) {
    f = write_I(fortran_io::nint(re), L);
  } else {
    f = write_F(re, 6, 3);
  }
  // The field grows with a text longer than w+1, so the content stays whole but can push the
  // columns after it to the right.
  return text::fit(f, std::max<std::size_t>(f.size(), static_cast<std::size_t>(w + 1)));
}

// The matrices with integers, reals and the symbols of the constants, under
// a head of the operators' symbols.
void Write_Symbolic_Table(Run& run, const Constants& cs) {
  const Irreps_Record& r = run.rec;
  std::ostream& L = run.bsr;
  const int n = r.nsym_k, N = r.nirreps;
  L << "\n\n    =============================================================================\n"
    << "    Writing of Irreps matrices in symbolic form:  Module:Phase (fractions of 2pi)\n"
    << "    Numeric values of symbols a,b,c,d, ... are given at the end of the table     \n"
    << "    =============================================================================\n   \n"
    << "   In this section the translations associated to Seitz symbols are simplified as\n      ";
  for (const char* f : kFractionTexts) L << f << "  ";
  L << "\n      ";
  for (char c : kTranslationLetters) L << "  " << c << "  ";
  L << "\n   \n"
    << "    The rotational part of Seitz symbols contains information about the orientation as \n"
    << "   defined in Kovalev. The international symbols may be truncated (for format reasons) in\n"
    << "   the table below. The complete international symbols can be found in the previous list.\n";
  if (!run.long_output)
    L << "    Symmetry elements are reduced to the standard form (positive translations < 1) \n"
      << "    The matrices of IRreps have been multiplied by the appropriate phase factor\n\n";
  std::string dash;
  for (int g = 0; g <= n; ++g) dash += "-------------------------";
  L << dash << "\n  Ireps               Symmetry operators ->\n    v                ";
  for (int g = 0; g < n; ++g) L << text::fit(r.intsymb_k[g], 26);
  L << "\n    v   ";
  for (int g = 0; g < n; ++g) L << right(text::strip(r.seitz_k[g]), 26);
  L << "\n    v    ";
  for (int g = 0; g < n; ++g) L << "           Symm(" << write_I(g + 1, 2) << ")       ";
  L << '\n' << dash << '\n';
  for (int e = 0; e < N; ++e) {
    const int d = r.irrep_dim[e];
    // An operator's column is 26 characters wide, as in the heads: d fields of w+1 plus two
    // blanks. For d = 2, w is 11, so 2*12+2 = 26, with the symbols right-aligned in 6. The sum is
    // exact when d divides 24.
    const int w = 23 / d, Lw = w / 2 + 1;
    L << '\n';
    for (int i = 0; i < d; ++i) {
      std::string row;
      for (int g = 0; g < n; ++g) {
        for (int j = 0; j < d; ++j)
          row += symbolic_field(r.irrep_mod[e][g][i * d + j], r.irrep_phase[e][g][i * d + j], cs, w, Lw);
        row += "  ";
      }
      // The eleven blanks are as long as the label of the irrep, so the later rows of a matrix
      // stay under the first.
      L << (i == 0 ? " IRrep(" + write_I(e + 1, 2) + "):" : std::string(11, ' ')) << text::rtrim(row) << '\n';
    }
  }
}

// Each constant with its value and, when found, its exponent.
void Write_Constants(Run& run, const Constants& cs) {
  std::ostream& L = run.bsr;
  const Vec3& k = run.rec.kvec;
  L << " \n \n --------------------------------------------------------------\n"
    << " List of constants and phase factors defined in the above table\n"
    << " --------------------------------------------------------------\n \n"
    << " The propagation vector is k=(" << write_F(k[0], 8, 5) << "," << write_F(k[1], 8, 5) << ","
    << write_F(k[2], 8, 5) << ")\n";
  for (std::size_t m = 0; m < cs.phase.size(); ++m) {
    const float c = cs.phase[m];
    const double a = 2.0 * std::numbers::pi * c;
    const std::string ex = exponent_text(c, k);
    L << "  Phase factor: " << cs.symbol[m] << " = exp{2.pi.i." << write_F(c, 8, 5) << "} = ("
      << write_F(std::cos(a), 8, 5) << "," << write_F(std::sin(a), 8, 5)
      << (ex.empty() ? ")  " : ")     Exponent(fraction 2pi) = " + ex) << '\n';
  }
}

}  // namespace

void Write_Gk_Irreps(Run& run) {
  Irreps_Record& r = run.rec;
  std::ostream& L = run.bsr;
  const int n = r.nsym_k, N = r.nirreps;
  r.xyz_k.assign(n, "");
  r.intsymb_k.assign(n, "");
  r.seitz_k.assign(n, "");
  r.phase_corr.assign(n, 0.0f);
  r.det_k.assign(n, 1);
  L << "\n ---------------------------------------------------------- \n";
  if (r.ext_little_group)
    L << " => Number of elements of G_(k,-k): " << write_I(n, 4)
      << "\n => Number of physically irreducible representations of G_(k,-k): " << write_I(N, 4) << '\n';
  else if (r.full_group_ir)
    L << " => Number of elements of G: " << write_I(n, 4)
      << "\n => Number of full physically irreducible representations of G: " << write_I(N, 4) << '\n';
  else
    L << " => Number of elements of G_k: " << write_I(n, 4)
      << "\n => Number of irreducible representations of G_k: " << write_I(N, 4) << '\n';
  L << " => Dimensions of Ir(reps): ";
  for (int e = 0; e < N; ++e) L << (e > 0 && e % 20 == 0 ? "\n" + std::string(28, ' ') : "") << write_I(r.irrep_dim[e], 3);
  L << '\n';
  if (run.long_output)
    L << "\n => Symmetry elements of G_k and irreps:\n"
      << "    Symmetry elements reduced to the standard form (positive translations < 1) \n"
      << "    The matrices of IRreps have been multiplied by the appropriate phase factor\n\n";
  Constants cs;
  for (int g = 0; g < n; ++g) {
    Vec3 sh{};
    for (int i = 0; i < 3; ++i) {
      // Adding before subtracting matters for tiny negative values: -1e-9 + 1 rounds to 1 in
      // float, and the second loop then takes it to 0 and sh back to 0.
      while (r.trans_k[g][i] < 0.0f) { r.trans_k[g][i] += 1.0f; sh[i] += 1.0f; }
      while (r.trans_k[g][i] >= 1.0f) { r.trans_k[g][i] -= 1.0f; sh[i] -= 1.0f; }
    }
    // A lattice shift sh multiplies the matrix by exp(2 pi i k.sh). A translation of -0.25 becomes
    // 0.75 with sh = 1, and for a component 0.5 of k the correction is half a turn.
    r.phase_corr[g] = r.kvec[0] * sh[0] + r.kvec[1] * sh[1] + r.kvec[2] * sh[2];
    std::string xyz, kov;
    CS::Get_SymSymbI(r.rot_k[g], r.trans_k[g], xyz);
    r.xyz_k[g] = text::strip(xyz);
    CS::Get_SymKov(r.rot_k[g], kov);
    Seitz_Symbol(r.xyz_k[g], r.seitz_k[g], &kov, &r.intsymb_k[g]);
    r.intsymb_k[g] = text::strip(r.intsymb_k[g]);
    if (run.long_output)
      L << " -> " << text::fit(r.label_k[g], 10) << ":  " << text::fit(r.xyz_k[g], 25) << ": " << text::fit(kov, 30)
        << "  Int. symbol: " << r.intsymb_k[g] << "\n    Phase factor for correcting input data:"
        << write_F(r.phase_corr[g], 8, 4) << '\n';
    for (int e = 0; e < N; ++e) {
      const int d = r.irrep_dim[e];
      if (run.long_output) L << "    Matrix of IRrep(" << write_I(e + 1, 2) << "):\n";
      for (int i = 0; i < d; ++i) {
        std::vector<std::string> items{std::string(20, ' ')};
        for (int j = 0; j < d; ++j) {
          float& ph = r.irrep_phase[e][g][i * d + j];
          // The ten whole turns do not change the phase, and floor leaves it in [0,1): 0.75 with a
          // correction of 0.5 gives 11.25 and so 0.25. ph is a reference, so the record itself is
          // corrected, and the symbolic table and the characters use the new phase.
          const float t = ph + r.phase_corr[g] + 10.0f;
          ph = t - std::floor(t);
          const float mod = r.irrep_mod[e][g][i * d + j];
          const double a = 2.0 * std::numbers::pi * ph;
          const float re = static_cast<float>(mod * std::cos(a)), im = static_cast<float>(mod * std::sin(a));
          // Collected for the short listing too, since the symbolic table needs the constants; the
          // loops therefore run whether or not the matrices are listed.
          if (std::fabs(im) > 0.001f) cs.collect(ph);
          if (run.long_output) items.insert(items.end(), {" ", text::rtrim(element_text(re, im)), " "});
        }
        if (!run.long_output) continue;
        // Nineteen items are the lead-in blanks and six elements of three items each, after which
        // a long row is broken.
        for (std::size_t q = 0; q < items.size(); ++q) L << items[q] << (q % 19 == 18 || q + 1 == items.size() ? "\n" : "");
      }
    }
  }
  Write_Symbolic_Table(run, cs);
  Write_Constants(run, cs);
  for (int g = 0; g < n; ++g) r.det_k[g] = TELK_Math_3D::Determ_A_I(r.rot_k[g]);
  r.chi_re.assign(N, std::vector<float>(n, 0.0f));
  r.chi_im.assign(N, std::vector<float>(n, 0.0f));
  for (int e = 0; e < N; ++e) {
    const int d = r.irrep_dim[e];
    for (int g = 0; g < n; ++g)
      for (int m = 0; m < d; ++m) {
        // Characters are sums of the diagonal elements with their corrected phases: unit moduli at
        // phases 0 and 0.5 give 1 - 1 = 0.
        const double th = 2.0 * std::numbers::pi * r.irrep_phase[e][g][m * d + m];
        r.chi_re[e][g] += static_cast<float>(r.irrep_mod[e][g][m * d + m] * std::cos(th));
        r.chi_im[e][g] += static_cast<float>(r.irrep_mod[e][g][m * d + m] * std::sin(th));
      }
  }
}

}  // namespace TELK_Representations
