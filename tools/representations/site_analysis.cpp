// Per-site work of kirenza: permutations and characters, the decomposition of
// Gamma, the basis functions by projection operators and the control-file
// block.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/representations/kirenza.h"
#include "tools/representations/site_analysis_detail.h"
#include "tools/representations/symbolic_text.h"

namespace TELK_Representations {
namespace {

namespace CS = TELK_Crystallographic_Symmetry;
namespace MG = TELK_Math_General;
using fortran_io::write_F;
using fortran_io::write_I;

// An index or a count in a field of w columns, wider when it needs more.
std::string count_field(long long v, int w) {
  // Width 0 yields the bare digits, which are then padded on the left: 7 in two columns gives '
  // 7', while 123 in two columns stays '123' instead of turning into asterisks.
  const std::string s = write_I(v, 0);
  return static_cast<int>(s.size()) >= w ? s : std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// A value in Fw.d, wider when it needs more (characters of large sites).
std::string real_field(double v, int w, int d) {
  std::string s = write_F(v, w, d);
  // A Fortran-style field that is too narrow comes back as asterisks. With w = 4 and d = 1, 120.0
  // gives '****' and then fits at width 5. After twelve extra columns the search stops and the
  // asterisks are kept.
  for (int wide = w + 1; s.find('*') != std::string::npos && wide <= w + 12; ++wide) s = write_F(v, wide, d);
  return s;
}

// " +n Irep_k( i)" terms of the non-zero counts, the first plus removed.
std::string decomposition_text(const std::vector<int>& n) {
  std::string t;
  for (std::size_t i = 0; i < n.size(); ++i)
    if (n[i] != 0) t += " +" + count_field(n[i], 2) + " Irep_k(" + write_I(static_cast<long long>(i + 1), 2) + ")";
  // For the counts 1, 0, 2 the text is '   1 Irep_k( 1) + 2 Irep_k( 3)': the plus at index 1 is
  // blanked. Counts that are all zero give an empty text, which Decompose_Gamma uses to recognise
  // a multiplet without terms.
  if (t.size() > 1) t[1] = ' ';
  return text::rtrim(t);
}

// Takes a character sum over nsym operators and turns it into a count: re = 12 with nsym = 4 gives
// 3. A quotient that is not a whole number, such as 2.5, or an imaginary part above 0.0002 is
// reported on the console, and the rounded value is returned all the same. The text in what tells
// the messages of the callers apart.
int multiplicity(Run& run, double re, double im, int nsym, const std::string& what) {
  const float n = static_cast<float>(re / nsym);
  if (!MG::ZbelongN(n)) *run.console << " => Warning! Non-integer N_nu" << what << " ->" << write_F(n, 8, 5) << '\n';
  if (std::fabs(im / nsym) > 0.0002)
    *run.console << " => Warning! Imaginary N_nu" << what << " ->" << write_F(im / nsym, 8, 5) << '\n';
  return static_cast<int>(fortran_io::nint(n));
}

// Five-column value of the listing: integers when the whole set is integral.
std::string value5(float v, bool integers) { return integers ? write_I(fortran_io::nint(v), 5) : write_F(v, 5, 2); }

// The lower-case i is left out; fourier_coefficient searches its text for that character as the
// imaginary unit, so a letter added here must not be i.
constexpr std::string_view kCoefficientLetters = "uvwpqrabcdefglmnstUVWPQRABCDEFGLMNST";
// Two characters per name, cut out by position: index 12 is p2. fourier_coefficient also relies on
// this width when it picks the names out of the text by fixed offsets.
constexpr std::string_view kConstantNames =
    "r0r1r2r3r4r5r6r7r8r9p0p1p2p3p4p5p6p7p8p9q0q1q2q3q4q5q6q7q8q9s0s1s2s3s4s5s6s7s8s9t0t1t2t3t4t5t6t7t8t9";
constexpr std::size_t kNamedConstants = kConstantNames.size() / 2;

std::string constant_name(std::size_t k) { return std::string(kConstantNames.substr(2 * k, 2)); }

// The letter of coefficient p (0-based); past the 36 letters, "C" and the number.
std::string coefficient_letter(int p) {
  return p < static_cast<int>(kCoefficientLetters.size()) ? std::string(1, kCoefficientLetters[p])
                                                          : "C" + std::to_string(p + 1);
}

// The terms of one part (real or imaginary) of Sk(j), one text per axis.
std::array<std::string, 3> coefficient_terms(const std::vector<std::vector<std::complex<float>>>& basis, int j,
                                             bool imag, const std::vector<float>& rc) {
  std::array<std::string, 3> buf;
  bool any = false;
  for (std::size_t p = 0; p < basis.size(); ++p) {
    const std::string letter = coefficient_letter(static_cast<int>(p));
    float v[3];
    for (int c = 0; c < 3; ++c) v[c] = imag ? basis[p][3 * j + c].imag() : basis[p][3 * j + c].real();
    // For an integral triple the figure 1 is left implicit: (1,-2,0) of the first function adds
    // '+u' to the first axis, '-2u' to the second and nothing to the third. Figures above 9 become
    // '*', so that a factor keeps to one character.
    const bool ints = MG::ZbelongV(std::span<const float>(v, 3));
    for (int c = 0; c < 3; ++c) {
      const float x = v[c];
      if (ints) {
        const long long m = fortran_io::nint(x);
        if (m == 0) continue;
        buf[c] += m > 0 ? "+" : "-";
        const long long am = m < 0 ? -m : m;
        if (am != 1) buf[c] += am > 9 ? std::string("*") : std::to_string(am);
      } else {
        if (std::fabs(x) <= 0.001f) continue;
        buf[c] += x <= 0 ? "-" : "+";
        if (MG::ZbelongN(x)) {
          const long long am = std::llabs(fortran_io::nint(x));
          if (am != 1) buf[c] += am > 9 ? std::string("*") : std::to_string(am);
        } else {
          // A fractional value is written by the name of its constant and a dot: -0.5 with rc[0] =
          // 0.5 becomes '-r0.u'. The tolerance equals that of Real_Constants, which collected rc
          // from the same functions. Values whose constant lies past the 50 names keep the sign
          // and the letter.
          for (std::size_t q = 0; q < std::min(rc.size(), kNamedConstants); ++q)
            if (std::fabs(rc[q] - std::fabs(x)) < 0.001f) {
              buf[c] += constant_name(q) + ".";
              break;
            }
        }
      }
      buf[c] += letter;
      any = true;
    }
  }
  for (auto& b : buf) {
    if (!b.empty() && b[0] == '+') b.erase(0, 1);
    // If one axis has a term, the empty ones become '0', and if none has, the three texts stay
    // empty. Testing the first text is therefore enough for fourier_coefficient to know whether
    // the part exists.
    if (any && b.empty()) b = "0";
  }
  if (!any) buf = {};
  return buf;
}

// Value of a constant named in a coefficient text; 0 for an unknown name.
float constant_value(const std::string& name, const std::vector<float>& rc) {
  for (std::size_t q = 0; q < std::min(rc.size(), kNamedConstants); ++q)
    if (constant_name(q) == name) return rc[q];
  return 0.0f;
}

// The line of Sk(j) for atom j (0-based), simplified and with its phase.
std::string fourier_coefficient(const std::vector<std::vector<std::complex<float>>>& basis, int j,
                                const std::vector<float>& rc) {
  const auto re = coefficient_terms(basis, j, false, rc);
  const auto im = coefficient_terms(basis, j, true, rc);
  std::string real_line = "       Sk(" + count_field(j + 1, 2) + "): ";
  if (!re[0].empty()) real_line += text::rtrim(Factor_Common_Constant(re[0], re[1], re[2]));
  std::string imag_line;
  // Without a real part the trimmed line is just the tag, 14 characters for a two-digit atom
  // number and 15 for three digits, so a length below 16 shows that the imaginary part comes first
  // and needs no plus.
  if (!im[0].empty())
    imag_line = (text::rtrim(real_line).size() < 16 ? "    i  " : "  + i  ") +
                Factor_Common_Constant(im[0], im[1], im[2]);
  std::string C = Simplify_Coefficient(real_line, imag_line);
  if (const auto c = C.find(':'); c != std::string::npos && (c + 1 >= C.size() || C[c + 1] != ' '))
    C.insert(c + 1, " ");
  // The dot after i must be in place before the next step, which counts characters back from the
  // closing bracket; in '(r0+i.r1).(u,0,0)' that dot is one of them.
  if (const auto i = C.find('i'); i != std::string::npos && (i + 1 >= C.size() || C[i + 1] != '.'))
    C.insert(i + 1, ".");
  // In '(r0+i.r1).(u,0,0)' the bracket is found at P = 8 counted from the opening one; r1 then
  // starts at P - 2, the sign is at P - 5 and r0 starts at P - 7. The bound P >= 7 keeps these
  // positions inside the text.
  if (const auto P = C.find(").("); P != std::string::npos && P >= 7) {
    const float c2 = constant_value(C.substr(P - 2, 2), rc);
    const float c1 = constant_value(C.substr(P - 7, 2), rc);
    const char sign = C[P - 5];
    const std::string vec = C.substr(P + 2, 40);
    // The phase is given in fractions of a turn, as 2.pi.i stands in the exponent. With c1 = 0.5
    // and c2 = 0.866025, atan2 gives 1.047198 radians and phi 0.1666667; a minus sign in the text
    // reverses it. The sign of phi is moved into the exponent and its absolute value printed.
    const float phi = static_cast<float>(std::atan2(sign == '-' ? -c2 : c2, c1)) * 0.15915494f;
    C += " = " + vec + (phi < 0 ? " . exp{-2.pi.i." : " . exp{ 2.pi.i.") + write_F(std::fabs(phi), 10, 7) + "}";
  }
  return "       " + text::rtrim(C);
}

// Non-integral parts of the normalised functions, real parts then imaginary
// ones, as distinct positive constants (closer than 0.001 counts as one).
std::vector<float> Real_Constants(const std::vector<std::vector<std::complex<float>>>& basis, int n3) {
  std::vector<float> rc;
  for (const auto& f : basis)
    for (int part = 0; part < 2; ++part)
      for (int q = 0; q < n3; ++q) {
        const float x = part == 0 ? f[q].real() : f[q].imag();
        if (MG::ZbelongN(x)) continue;
        const float ax = std::fabs(x);
        // The position in rc decides the name of a constant, r0 for the first found. Parts 0.5,
        // -0.5 and 0.866 yield two constants, as the sign is dropped; whole numbers are passed
        // over because they are written as figures.
        if (std::none_of(rc.begin(), rc.end(), [&](float c) { return std::fabs(c - ax) < 0.001f; })) rc.push_back(ax);
      }
  return rc;
}

// The Fourier coefficients of the site's atoms as combinations of the basis
// functions of one irrep, then the values of the constants they name.
void Write_Fourier_Coefficients(Run& run, const Site& site,
                                const std::vector<std::vector<std::complex<float>>>& basis,
                                const std::vector<float>& rc) {
  std::ostream& L = run.bsr;
  const int n = static_cast<int>(site.atoms.size());
  L << "\n ----- The Fourier coefficients are LINEAR COMBINATIONS of Basis Functions: coefficients u,v,w,p,q "
       "....(may be complex!)\n       \n"
    << "       The general expressions of the Fourier coefficients Sk(j) of the atoms non-related \n"
    << "       by lattice translations are the following:\n";
  for (int j = 0; j < n; ++j) {
    const Sublattice_Atom& a = site.atoms[j];
    L << "\n       SYMM " << text::fit(a.op_symb, 60) << "   Atom: " << text::fit(a.name, 8) << write_F(a.x[0], 8, 4)
      << write_F(a.x[1], 8, 4) << write_F(a.x[2], 8, 4) << '\n'
      << fourier_coefficient(basis, j, rc) << '\n';
  }
  if (!rc.empty()) {
    L << "\n\n        Values of real constants r0,r1,...\n" << std::string(10, ' ');
    const std::size_t named = std::min(rc.size(), kNamedConstants);
    for (std::size_t q = 0; q < named; ++q)
      L << "    " << constant_name(q) << " = " << write_F(rc[q], 10, 6) << ((q % 10 == 9 || q + 1 == named) ? "\n" : "");
    if (rc.size() > named)
      L << "        " << rc.size() - named << " further constants have no name; their terms show the sign and the "
        << "letter only\n";
    if (run.long_output)
      L << "\n        To simplify the expressions of the Fourier vector coefficients Sk(j), check combinations of "
           "values by pairs \n"
        << "        Usually these real constants are related to k-vector, they can constitute real and/or imaginary "
           "parts of exp{+/-2.pi.i.K.T },\n"
        << "        being T the translation associated to a symmetry operator\n"
        << "        In many simple cases r0=cos(2.pi.k.t) and r1=sin(2.pi.k.t), etc ...\n"
        << "        Look for common factors and conjugation operations to further simplify the expressions \n";
  }
}

}  // namespace

// For each of the nsym_k operators the function finds where the atoms of site s, counted from 1,
// are sent and sums the characters of the vector and permutation representations. It returns true
// even when an atom has no image; such cases are counted in run.lost_images instead.
bool Site_Calculations(Run& run, int s) {
  const Site& site = run.sites[static_cast<std::size_t>(s - 1)];
  const Irreps_Record& r = run.rec;
  Site_Results& o = run.res;
  const int N = r.nsym_k;
  const int na = static_cast<int>(site.atoms.size());
  // run.res is shared by the sites, so the results of the previous one are cleared here.
  // Decompose_Gamma and Projection_Basis_Functions read what this function leaves, which fixes the
  // order of the calls for a site.
  o = Site_Results{};
  o.V.resize(N);
  o.chV.resize(N);
  o.P.assign(N, std::vector<int>(na, 0));
  o.d.assign(N, std::vector<Vec3>(na));
  o.phi.assign(N, std::vector<float>(na, 0.0f));
  o.chr_p.assign(N, 0.0f);
  o.chi_p.assign(N, 0.0f);
  std::ostream& L = run.bsr;
  L << "\n\n     ========================== \n     CALCULATIONS FOR SITE :" << count_field(s, 2)
    << "\n     ========================== \n\n";
  if (run.long_output)
    L << std::string(80, '=') << "\n       Sym.Op.     Atoms Numbers, phases and returning Vectors\n"
      << "      Vector Rep.    Character(V)    Character(Perm)(r,i)  ChM \n"
      << std::string(80, '=') << '\n';
  const std::string lat = run.SpG.Lattice_Letter;
  for (int g = 0; g < N; ++g) {
    std::string kov;
    CS::Get_SymKov(r.rot_k[g], kov);
    // Axial vectors, used unless run.polar is set, take the determinant as an extra factor. For
    // the inversion, with determinant -1, V is the identity with character 3; for polar vectors it
    // is minus the identity with character -3.
    const int sigma = run.polar ? 1 : r.det_k[g];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) o.V[g][i][j] = sigma * r.rot_k[g][i][j];
    o.chV[g] = o.V[g][0][0] + o.V[g][1][1] + o.V[g][2][2];
    std::string vtext;
    CS::DecodMatMag(o.V[g], vtext);
    for (int j = 0; j < na; ++j) {
      const Vec3& x = site.atoms[j].x;
      Vec3 y{};
      for (int i = 0; i < 3; ++i) {
        y[i] = r.trans_k[g][i];
        for (int m = 0; m < 3; ++m) y[i] += static_cast<float>(r.rot_k[g][i][m]) * x[m];
      }
      int found = -1;
      for (int i = 0; i < na && found < 0; ++i) {
        // d leads from the image y back to an atom of the list. An image at (1.25,0,0) of an atom
        // listed at (0.25,0,0) gives d = (-1,0,0); with a centred lattice the test also depends on
        // the letter passed as lat. The first atom that fits ends the search.
        const Vec3 d{site.atoms[i].x[0] - y[0], site.atoms[i].x[1] - y[1], site.atoms[i].x[2] - y[2]};
        if (CS::Lattice_Trans(d, lat)) {
          found = i;
          o.d[g][j] = d;
        }
      }
      if (found < 0) {
        // The atom is kept in place with no returning vector and left out of
        // the character; the run goes on and ends with a failure status.
        const std::string pos = write_F(y[0], 8, 4) + write_F(y[1], 8, 4) + write_F(y[2], 8, 4);
        *run.console << " => Warning! no returning vector found for atom at: " << pos << '\n';
        L << " => Warning! no returning vector found for atom at: " << pos << '\n'
          << " subsequent calculations are wrong!!!\n"
          << " => Check the list of atoms in your input file!\n";
        ++run.lost_images;
        o.P[g][j] = j;
        continue;
      }
      o.P[g][j] = found;
      o.phi[g][j] = run.k[0] * o.d[g][j][0] + run.k[1] * o.d[g][j][1] + run.k[2] * o.d[g][j][2];
      // Atoms sent to another atom sit off the diagonal of the permutation matrix and add nothing
      // to its trace. A fixed atom adds exp(-2.pi.i.phi): phi = 0.25 gives 0 to the real and -1 to
      // the imaginary sum.
      if (found == j) {
        const double ph = 2.0 * std::numbers::pi * o.phi[g][j];
        // When k is equivalent to -k the phase factor is +1 or -1, so the cosine is rounded and
        // the imaginary sum stays 0. phi = -0.5, for instance, adds -1.
        if (run.k_equiv_minus_k) {
          o.chr_p[g] += static_cast<float>(fortran_io::nint(std::cos(ph)));
        } else {
          o.chr_p[g] += static_cast<float>(std::cos(ph));
          o.chi_p[g] += static_cast<float>(-std::sin(ph));
        }
      }
    }
    if (!run.long_output) continue;
    L << " " << text::fit(r.label_k[g], 10) << ": " << text::fit(r.xyz_k[g], 30) << " : " << text::fit(kov, 30) << '\n';
    for (int j0 = 0; j0 < na; j0 += 4) {
      const int j1 = std::min(na, j0 + 4);
      L << (j0 == 0 ? "       Atoms:" : "           ");
      for (int j = j0; j < j1; ++j) L << write_I(o.P[g][j] + 1, j == j0 ? (j0 == 0 ? 11 : 13) : 16);
      L << "\n       Phase:";
      if (run.k_equiv_minus_k) {
        L << "          ";
        for (int j = j0; j < j1; ++j) {
          if (j > j0) L << std::string(15, ' ');
          L << (std::cos(2.0 * std::numbers::pi * o.phi[g][j]) > 0 ? "+" : "-");
        }
      } else {
        for (int j = j0; j < j1; ++j) L << write_F(o.phi[g][j], 13, 4) << "   ";
      }
      L << "\n      Vector:";
      for (int j = j0; j < j1; ++j)
        L << "    " << write_F(o.d[g][j][0], 4, 1) << write_F(o.d[g][j][1], 4, 1) << write_F(o.d[g][j][2], 4, 1);
      L << '\n';
    }
    L << "      Vector Representation: " << vtext << '\n';
    if (run.k_equiv_minus_k)
      L << "     " << " Ch(V): " << write_F(o.chV[g], 4, 1) << "  Chr(P): " << write_F(o.chr_p[g], 4, 1)
        << "  Chr(T): " << real_field(o.chV[g] * o.chr_p[g], 4, 1) << '\n';
    else
      L << "     " << " Ch(V): " << write_F(o.chV[g], 6, 3) << " Chr(P): " << write_F(o.chr_p[g], 6, 3)
        << " Chi(P): " << write_F(o.chi_p[g], 6, 3) << " Chr(T): " << real_field(o.chV[g] * o.chr_p[g], 6, 3)
        << " Chi(T): " << real_field(o.chV[g] * o.chi_p[g], 6, 3) << '\n';
    L << std::string(80, '-') << '\n';
  }
  return true;
}

// Uses chV, chr_p and chi_p as left by Site_Calculations, so that function has to run first for
// the same site.
void Decompose_Gamma(Run& run, int /*s*/) {
  const Irreps_Record& r = run.rec;
  Site_Results& o = run.res;
  const int N = r.nsym_k, M = r.nirreps;
  o.n_nu.assign(M, 0);
  o.n_nu_perm.assign(M, 0);
  for (int e = 0; e < M; ++e) {
    std::complex<double> A, B;
    for (int g = 0; g < N; ++g) {
      const std::complex<double> chP(o.chr_p[g], o.chi_p[g]);
      const std::complex<double> chG = static_cast<double>(o.chV[g]) * chP;
      // The conjugate character projects irrep e out of the sum. With two operators, characters 3
      // and 1 of Gamma and an irrep 1, -1, the sum is 2 and the multiplicity 1; the irrep 1, 1
      // gives 4 and 2.
      const std::complex<double> cn(r.chi_re[e][g], -r.chi_im[e][g]);
      A += chG * cn;
      B += chP * cn;
    }
    o.n_nu[e] = multiplicity(run, A.real(), A.imag(), N, "!");
    o.n_nu_perm[e] = multiplicity(run, B.real(), B.imag(), N, "(Perm)!");
  }
  std::ostream& L = run.bsr;
  L << "\n => Decomposition of the Magnetic/Mechanic representation:\n\n";
  if (run.long_output) {
    L << " -> Characters of GAMMA and IRreps:\n\n  GAMMA   ";
    for (int g = 0; g < N; ++g) L << "    G(" << write_I(g + 1, 2) << ")";
    L << '\n' << std::string(10, ' ');
    for (int g = 0; g < N; ++g) L << ' ' << real_field(o.chV[g] * o.chr_p[g], 4, 1) << real_field(o.chV[g] * o.chi_p[g], 4, 1);
    L << '\n';
    for (int e = 0; e < M; ++e) {
      L << "\nIrep_k(" << write_I(e + 1, 2) << ")";
      for (int g = 0; g < N; ++g) L << "    G(" << write_I(g + 1, 2) << ")";
      L << '\n' << std::string(10, ' ');
      for (int g = 0; g < N; ++g) L << ' ' << write_F(r.chi_re[e][g], 4, 1) << write_F(r.chi_im[e][g], 4, 1);
      L << '\n';
    }
  }
  L << "\n" << (run.polar ? " -> GAMMA(Mechanic):" : " -> GAMMA(Magnetic):") << text::rtrim(decomposition_text(o.n_nu))
    << "\n  \n" << std::string(80, '-') << '\n';
  if (!run.long_output) return;
  L << "\n => Decomposition of the Permutational Representation:\n\n -> GAMMA(Permutation):"
    << text::rtrim(decomposition_text(o.n_nu_perm)) << '\n';
  // Starts from the irreps present in the permutational representation, multiplies each by the
  // axial vector representation and decomposes the product. With run.polar false, chV holds the
  // axial character that this needs; for polar vectors it lacks the determinant.
  if (!run.polar) {
    L << "\n => Exchange multiplets: \n";
    bool any = false;
    for (int i = 0; i < M; ++i) {
      if (o.n_nu_perm[i] == 0) continue;
      std::vector<int> m(M, 0);
      for (int j = 0; j < M; ++j) {
        double re = 0, im = 0;
        for (int g = 0; g < N; ++g) {
          const std::complex<double> p = std::complex<double>(r.chi_re[i][g], r.chi_im[i][g]) *
                                         std::complex<double>(r.chi_re[j][g], -r.chi_im[j][g]);
          re += o.chV[g] * p.real();
          im += o.chV[g] * p.imag();
        }
        m[j] = multiplicity(run, re, im, N, "! (In exchange Multiplets)");
      }
      const std::string t = text::rtrim(decomposition_text(m));
      if (!t.empty()) {
        L << "\n    Representation Irep_k(" << write_I(i + 1, 2) << ") x Axial:" << t << '\n';
        any = true;
      }
    }
    if (!any) L << "    No mixing of representations allowed for isotropic exchange   \n";
  }
  L << "  \n" << std::string(80, '-') << '\n';
}

void General_Information(Run& run, int s) {
  const Site& site = run.sites[static_cast<std::size_t>(s - 1)];
  std::ostream& L = run.bsr;
  const bool mag = !run.polar;
  const std::string v = mag ? "m(L,j)" : "d(L,j)";
  L << "\n " << std::string(124, '-') << '\n'
    << (mag ? "                     General information relating the calculated basis functions with the magnetic "
              "structure"
            : "                     General information relating the calculated basis functions with the "
              "displacement vectors")
    << "\n " << std::string(124, '-') << "\n\n"
    << "       The fundamental hypothesis of the representational analysis is that the vectorial Fourier "
       "coefficients are \n"
    << "       LINEAR COMBINATIONS of Basis Functions, in a simplified form: Sk(j) = Sum{n}{C(n).BsV(n,j)}\n"
    << "       The index 'j' labels the sublatices (j=1,2,...na) of the current site: ";
  for (const auto& a : site.atoms) L << text::strip(a.name) << ' ';
  L << "\n       The simplified notation for C(n) used below, is given by the symbols: u,v,w,p,q ....(may be "
       "complex!)\n"
    << "       The Fourier coefficients are written as: Sk(j) = u BsV(1,j)+ v BsV(2,j)+ w BsV(3,j)+ p BsV(4,j)+ q "
       "BsV(5,j)+ ...\n"
    << "       The atomic components of the basis functions BsV(n,j) are 3D constant vectors (may be complex) "
       "written as row matrices\n"
    << "       BsV(n,j) represents the basis vector 'n' attached to the atom 'j' \n"
    << "       BsV(n,1:na) represents the basis vectors 'n' of the atoms 1 up to na (row of na 3D-vectors) \n"
    << (mag ? "       The magnetic moments should be calculated from the Fourier coefficients using the general "
              "formula: \n"
            : "       The displacement vectors should be calculated from the Fourier coefficients using the general "
              "formula: \n")
    << "       \n";
  const std::string lead(33, ' ');
  L << lead << v << " = Sum{k}{ Sk(j) exp[-2pi.i.k.R(L)] }\n       \n"
    << "       or for a single pair (k,-k)\n       \n"
    << lead << v << " = Sk(j) exp{-2pi.i.k.R(L)} +  Sk*(j) exp{2pi.i.k.R(L)}\n       \n"
    << "       Where R(L) is the LATTICE translation giving the vector position of the cell labelled 'L':  R(L) = "
       "L1 a + L2 b + L3 c \n"
    << "            \n"
    << "       If the lattice is CENTRED the expression of R(L) contains also fractional indices (L1,L2,L3) \n"
    << "       The components of " << v << ", Sk(j) and BsV(n,j) are given with respect to a frame with unit vectors along "
       "a,b,c\n       \n";
  const Vec3& k = run.k;
  const std::string kt = write_F(k[0], 8, 5) + "," + write_F(k[1], 8, 5) + "," + write_F(k[2], 8, 5);
  if (run.k_equiv_minus_k) {
    L << "       In the present case k = (" << kt << ") is equivalent to -k and all Sk(j) should be real\n";
    if (k[0] * k[0] + k[1] * k[1] + k[2] * k[2] < 0.001f) {
      L << "       The magnetic moments are equal to the Fourier coefficients Sk(j):  m(L,j) = Sk(j) for all L  \n";
    } else {
      // The components of 2k are whole numbers here: k = (0.5,0,0.5) gives (-1)^{1 L1 + 0 L2 + 1
      // L3}, so the moment changes sign from cell to cell along a and c.
      L << "       Up to a sign, the magnetic moments are identified to the Fourier coefficients Sk(j):  m(L,j) = "
           "Sk(j)(-1)^{"
        << fortran_io::nint(2 * k[0]) << " L1 + " << fortran_io::nint(2 * k[1]) << " L2 + " << fortran_io::nint(2 * k[2]) << " L3 }\n";
    }
  } else {
    L << "       We consider only the propagation vector pair (k,-k) with k = (" << kt << ")\n";
  }
}

namespace site_detail {

// Normalisation: the smallest part above 0.01 becomes +-1.
void normalise_basis_functions(std::vector<std::vector<std::complex<float>>>& basis) {
  // Dividing by one real number keeps the ratios and phases within a function: parts 2, -4 and
  // 0.001 have D = 2 and become 1, -2 and 0.0005. Parts up to 0.01 are not candidates, as dividing
  // by such a remainder would blow up the rest.
  for (auto& f : basis) {
    float A = 0, D = 1e30f;
    for (const auto& z : f)
      for (float v : {z.real(), z.imag()}) {
        A = std::max(A, std::fabs(v));
        if (std::fabs(v) > 0.01f) D = std::min(D, std::fabs(v));
      }
    // D still holds its start value when no part exceeds 0.01, and the largest part is used
    // instead. A function of zeros has A = 0 and is left unchanged, which avoids a division by
    // zero.
    if (D > 1e29f) D = A;
    if (D > 0)
      for (auto& z : f) z /= D;
  }
}

}  // namespace site_detail

namespace {

using Basis = std::vector<std::vector<std::complex<float>>>;

// The projections of the atomic components on irrep e (0-based) at site s,
// rows a, columns b and axes i of its matrices: the non-null ones that are
// independent of those kept, and whether each has an imaginary part.
void project_basis_functions(Run& run, int s, int e, int n3, Basis& basis, std::vector<bool>& imag_flag) {
  const Irreps_Record& r = run.rec;
  const Site_Results& o = run.res;
  const int N = r.nsym_k, d = r.irrep_dim[e];
  std::vector<std::vector<std::complex<double>>> ortho;
  // Each triple a, b, i sends the unit vector i of the site's first atom through the projection
  // operator for matrix element (a, b). An irrep of dimension 2 gives 12 trial functions, of which
  // the independent ones are kept.
  for (int a = 0; a < d; ++a)
    for (int b = 0; b < d; ++b)
      for (int i = 0; i < 3; ++i) {
        std::vector<std::complex<double>> acc(static_cast<std::size_t>(n3));
        for (int g = 0; g < N; ++g) {
          // The minus sign makes this the conjugate of the irrep element, stored as a modulus and
          // a phase in turns, combined with the phase of the returning vector of atom 0. A total
          // of 0.5 gives the factor -1.
          const double x = -2.0 * std::numbers::pi * static_cast<double>(o.phi[g][0] + r.irrep_phase[e][g][a * d + b]);
          const std::complex<float> f(static_cast<float>(std::cos(x)), static_cast<float>(std::sin(x)));
          const float m = r.irrep_mod[e][g][a * d + b];
          // Column i of V is the image of the unit vector i, and it is added at the atom to which
          // operator g sends atom 0: image atom 1 receives components 3 to 5.
          for (int c = 0; c < 3; ++c)
            acc[3 * o.P[g][0] + c] += std::complex<double>(static_cast<float>(o.V[g][c][i]) * m * f);
        }
        // Contributions of the operators may cancel, so a projection whose moduli add up to 0.002
        // or less is dropped as null. sim looks at the imaginary parts alone and later sets
        // imag_flag.
        double sum = 0, sim = 0;
        for (const auto& z : acc) {
          sum += std::abs(z);
          sim += std::fabs(z.imag());
        }
        if (!(sum > 0.002 || sim > 0.002)) continue;
        // Independence in double precision against an orthonormal copy of
        // the stored functions (relative tolerance 1e-4).
        std::vector<std::complex<double>> u = acc;
        double norm0 = 0;
        for (const auto& z : u) norm0 += std::norm(z);
        for (const auto& q : ortho) {
          std::complex<double> c = 0;
          // The functions in ortho have norm 1, so the scalar product alone is the component to
          // remove. It is computed from u as already reduced by the earlier functions, which
          // limits the rounding error.
          for (int m = 0; m < n3; ++m) c += std::conj(q[m]) * u[m];
          for (int m = 0; m < n3; ++m) u[m] -= c * q[m];
        }
        double norm1 = 0;
        for (const auto& z : u) norm1 += std::norm(z);
        // Both norms are squares, so 1e-8 here corresponds to 1e-4 in length. A projection equal
        // to twice a stored one leaves a remainder near 0 and is skipped.
        if (norm1 <= 1e-8 * norm0) continue;
        for (auto& z : u) z /= std::sqrt(norm1);
        ortho.push_back(u);
        if (static_cast<int>(basis.size()) >= n3) {
          *run.console << " => Error: more independent functions than components at site " << s << '\n';
          continue;
        }
        std::vector<std::complex<float>> t(acc.begin(), acc.end());
        // The projection itself is stored, not its orthogonal remainder u, so basis and ortho hold
        // different functions of the same space. imag_flag grows together with basis and shares
        // its index.
        basis.push_back(t);
        imag_flag.push_back(sim > 0.002);
      }
}

// The heading of irrep e on both texts (the site's atoms before the first
// irrep on the block file) and the warning on a count of functions other
// than the multiplicity times the dimension.
void write_irrep_heading(Run& run, const Site& site, int s, int e, int NB) {
  const Irreps_Record& r = run.rec;
  const Site_Results& o = run.res;
  const int d = r.irrep_dim[e];
  std::ostream& L = run.bsr;
  std::ostream& B = run.zdvr;
  const std::string head = " => Basis functions of Representation IRrep(" + write_I(e + 1, 2) + ") of dimension " +
                           write_I(d, 2) + " contained" + count_field(o.n_nu[e], 2) + " times in GAMMA";
  L << "\n   " << std::string(87, '+') << '\n' << head << "\n   " << std::string(87, '+') << "\n\n";
  if (e == 0) {
    B << "                 X       Y       Z           for site: " << count_field(s, 2) << '\n';
    for (const auto& a : site.atoms)
      B << " -> " << text::fit(a.name, 8) << ": " << write_F(a.x[0], 8, 4) << write_F(a.x[1], 8, 4)
        << write_F(a.x[2], 8, 4) << "  : " << text::fit(a.op_text, 60) << '\n';
  }
  B << "\n" << head << "\n    Representation number    : " << write_I(e + 1, 2) << " for Site: " << count_field(s, 2)
    << "\n    Number of basis functions: " << count_field(NB, 2) << '\n';
  // Multiplicity times dimension: an irrep of dimension 2 contained 3 times should yield 6
  // functions. The comparison is left out for full-group and extended little group irreps.
  const int E = o.n_nu[e] * d;
  if (!r.full_group_ir && !r.ext_little_group) {
    if (NB > E) {
      const std::string w = " => Warning! more basis functions than allowed! Look for linear dependencies ...";
      *run.console << w << '\n';
      L << '\n' << w << '\n';
      B << w << '\n';
    } else if (NB < E) {
      *run.console << " => Warning! less basis functions than expected ... continue ...\n";
      L << "\n => Warning! less basis functions than expected ... continue ...\n";
      B << " => Warning! less basis functions than allowed! \n";
    }
  }
}

// One part (real or imaginary) of function p for atoms j0 ... j1-1.
void list_function_part(std::ostream& L, const Basis& basis, int p, int j0, int j1, bool imag, bool integers) {
  for (int j = j0; j < j1; ++j) {
    L << "(";
    for (int c = 0; c < 3; ++c) {
      const std::complex<float>& z = basis[p][3 * j + c];
      L << value5(imag ? z.imag() : z.real(), integers);
    }
    L << ") ";
  }
  L << '\n';
}

// Listing of the functions, four atoms a group.
void list_basis_functions(std::ostream& L, const Site& site, const Basis& basis, const std::vector<bool>& imag_flag) {
  const int NB = static_cast<int>(basis.size()), n = static_cast<int>(site.atoms.size()), n3 = 3 * n;
  std::vector<bool> int_re(NB), int_im(NB);
  for (int p = 0; p < NB; ++p) {
    std::vector<float> re(n3), im(n3);
    for (int q = 0; q < n3; ++q) {
      re[q] = basis[p][q].real();
      im[q] = basis[p][q].imag();
    }
    // Integrality is judged over the atoms of the site together, so the real or imaginary part of
    // a function keeps one number format in each group of four atoms.
    int_re[p] = MG::ZbelongV(re);
    int_im[p] = MG::ZbelongV(im);
  }
  for (int j0 = 0; j0 < n; j0 += 4) {
    const int j1 = std::min(n, j0 + 4);
    L << "              SYMM  ";
    for (int j = j0; j < j1; ++j) L << text::rtrim(site.atoms[j].op_symb) << "   ";
    L << "\n              Atoms:    ";
    for (int j = j0; j < j1; ++j) L << "  " << text::fit(site.atoms[j].name, 8) << "        ";
    L << '\n';
    for (int p = 0; p < NB; ++p) {
      L << " BsV(" << count_field(p + 1, 2) << "," << count_field(j0 + 1, 2) << ":" << count_field(j1, 2) << "):Re ";
      list_function_part(L, basis, p, j0, j1, false, int_re[p]);
      if (imag_flag[p]) {
        L << "               Im ";
        list_function_part(L, basis, p, j0, j1, true, int_im[p]);
      }
    }
    L << " \n";
  }
}

// The block for the control file, with a warning when its lines go beyond
// what the refinement program reads.
void write_control_block(Run& run, const Site& site, int s, int e, const Basis& basis) {
  std::ostream& B = run.zdvr;
  const int NB = static_cast<int>(basis.size()), n = static_cast<int>(site.atoms.size());
  B << "\n ----- Block-of-lines for PCR start just below this line\n";
  const std::string latt = run.SpG.Lattice_Letter.empty() ? std::string("P") : run.SpG.Lattice_Letter.substr(0, 1);
  B << latt << " -1                           <--Space group symbol for hkl generation\n"
    << "! Nsym   Cen  Laue Ireps N_Bas \n"
    << write_I(n, 6) << write_I(1, 6) << write_I(1, 6) << write_I(-1, 6) << write_I(NB, 6) << '\n'
    << "! Real(0)-Imaginary(1) indicator for Ci\n";
  if (NB == 0) B << '\n';
  // Nine indicators go on a line: 11 functions give a line of 9 and one of 2. With no functions
  // the statement above writes an empty line, so the place of the indicators is filled in both
  // cases.
  for (int p = 0; p < NB; ++p) B << write_I(0, 3) << ((p % 9 == 8 || p == NB - 1) ? "\n" : "");
  bool too_long = false;
  for (int j = 0; j < n; ++j) {
    B << "SYMM " << text::fit(site.atoms[j].op_symb, 60) << '\n';
    for (int part = 0; part < 2; ++part) {
      std::string line = part == 0 ? "BASR " : "BASI ";
      for (int p = 0; p < NB; ++p) {
        float v[3];
        for (int c = 0; c < 3; ++c) v[c] = part == 0 ? basis[p][3 * j + c].real() : basis[p][3 * j + c].imag();
        const bool ints = MG::ZbelongV(std::span<const float>(v, 3));
        for (int c = 0; c < 3; ++c) line += ints ? write_I(fortran_io::nint(v[c]), 3) : write_F(v[c], 8, 4);
        line += ' ';
      }
      line = text::rtrim(line);
      // Measured after the trailing blanks are gone. Ten functions in decimals make 5 + 250 - 1 =
      // 254 columns and still fit, eleven make 279. The line is written in full either way and the
      // warning follows the loop.
      if (line.size() > 256) too_long = true;
      B << line << '\n';
    }
  }
  if (too_long || NB > 12) {
    const std::string w = " => Warning! the block of site " + std::to_string(s) + ", IRrep(" + std::to_string(e + 1) +
                          ") has lines beyond what the refinement program reads (12 functions, 256 columns)";
    *run.console << w << '\n';
    run.bsr << w << '\n';
  }
  B << " ----- End-of-block of lines for PCR \n";
}

}  // namespace

// Needs the results of Site_Calculations for V, P and phi and of Decompose_Gamma for n_nu, both
// for the same site s.
bool Projection_Basis_Functions(Run& run, int s) {
  const Site& site = run.sites[static_cast<std::size_t>(s - 1)];
  const int n3 = 3 * static_cast<int>(site.atoms.size());
  std::ostream& L = run.bsr;
  MG::Set_Epsg(0.002f);
  L << "\n" << std::string(80, '-') << "\n\n => Atomic components of the BASIS FUNCTIONS using PROJECTION OPERATORS: \n"
    << "                    Calculation for SITE number: " << count_field(s, 2) << '\n'
    << "                (Only non-null functions are written) \n\n";
  for (int e = 0; e < run.rec.nirreps; ++e) {
    // Irreps that Gamma does not contain are passed over, so no heading or control block appears
    // for them.
    if (run.res.n_nu[e] == 0) continue;
    Basis basis;
    std::vector<bool> imag_flag;
    project_basis_functions(run, s, e, n3, basis, imag_flag);
    // Normalising comes before Real_Constants because the constants are looked up later by
    // comparing them with the values in basis; constants taken from the values before scaling
    // would not match.
    site_detail::normalise_basis_functions(basis);
    const std::vector<float> rc = Real_Constants(basis, n3);
    write_irrep_heading(run, site, s, e, static_cast<int>(basis.size()));
    list_basis_functions(L, site, basis, imag_flag);
    Write_Fourier_Coefficients(run, site, basis, rc);
    write_control_block(run, site, s, e, basis);
  }
  L << std::string(80, '-') << '\n';
  return true;
}

}  // namespace TELK_Representations
