// Report of a magnetic structure in the propagation-vector description.
#include "lib/io/magnetic_cif/magnetic_structure_report.h"
#include "lib/io/magnetic_cif/magnetic_structure_report_steps.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "lib/crystal/propagation_vectors/propagation_vectors.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Magnetic_Symmetry {

namespace {

namespace fio = fortran_io;
namespace CS = TELK_Crystallographic_Symmetry;
using text::rtrim;
using CVec = std::array<std::complex<float>, 3>;

std::string I(long long v, int w) { return fio::write_I(v, w); }
std::string F(double v, int w, int d) { return fio::write_F(v, w, d); }
// The three fields run together with no separator, so w has to leave room for a blank in front of
// the widest number.
std::string F3(const Vec3& v, int w, int d) { return F(v[0], w, d) + F(v[1], w, d) + F(v[2], w, d); }
std::string pad(const std::string& s, std::size_t n) { return text::fit(s, n); }
// Returns the line without an end of line. The callers add it, and list_susceptibilities goes
// straight on with the tensor on the next line.
std::string atom_line(const TELK_Atoms::MAtom_Type& a) {
  return "   Atom " + pad(a.Label, 10) + pad(a.Sfac_Symbol, 4) + F3(a.Coord, 10, 5) + F(a.Biso, 10, 5) + F(a.Occ, 10, 5);
}
// The 1/2 is only text of the formula: the parts of s are printed as they are, not halved. v is
// the 1-based number of the coefficient set, and w lets the basis and operator lists keep their
// own column widths.
std::string sk_line(int v, const CVec& s, int w) {
  const Vec3 re{s[0].real(), s[1].real(), s[2].real()}, im{s[0].imag(), s[1].imag(), s[2].imag()};
  return "     Sk(" + I(v, 2) + ") = 1/2 {(" + F3(re, w, 5) + ") + i (" + F3(im, w, 5) + ")}";
}
// Phase factor exp(2 pi i p), with p in fractions of a full turn: 0.25 gives i and 0.5 gives -1,
// up to rounding. Callers pass a negated phase to get the exp(-2 pi i p) of the printed formulas.
// The angle is worked out in double and narrowed only at the end.
std::complex<float> turn(float p) {
  const double a = 2.0 * std::numbers::pi * static_cast<double>(p);
  return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
}
// Takes the place of a coefficient line when set v names something the record can't supply. m is
// printed as stored, so the reader sees the number that was refused.
std::string bad_set(int v, const char* what, int m) {
  return "     Sk(" + I(v, 2) + ") -> " + what + I(m, 4) + " is not present in the magnetic structure";
}

// Model, lattice, irreps or magnetic operators, centricity and propagation
// vectors.
void list_symmetry_summary(std::ostream& Lun, const Magnetic_Structure_Type& MS, bool have_atoms) {
  const std::string eq35(35, '=');
  Lun << '\n' << eq35 << "\n== Magnetic Symmetry Information ==\n" << eq35 << "\n\n";
  Lun << " => Magnetic  model name: " << rtrim(MS.Model_Name) << '\n';
  Lun << " => Crystal lattice type: " << MS.Lattice.substr(0, 1) << '\n';
  // A nonzero N_irreps selects the basis-function description here and in the operator,
  // asymmetric-unit and copy lists. Zero selects the magnetic operators.
  if (MS.N_irreps != 0) {
    Lun << " => Number of Irreducible Representations: " << I(MS.N_irreps, 2) << '\n';
    for (int i = 0; i < MS.N_irreps; ++i) {
      Lun << " => Number of basis functions of Irreducible Representation #" << I(i + 1, 3) << " :"
          << I(MS.N_basis[i], 3) << "  Indicators for real(0)/imaginary(1): ";
      // N_basis carries a sign as well as a count: its absolute value is the number of functions,
      // and a negative value makes list_operators print their imaginary parts too. With -3 the
      // count above shows -3, and three indicators follow if Max_Basis allows.
      for (int j = 0; j < std::min(std::abs(MS.N_basis[i]), Max_Basis); ++j) Lun << I(MS.Basis_imag[i][j], 2);
      Lun << '\n';
    }
  } else {
    Lun << " => Number of Magnetic operators/Crystallographic operator: " << I(MS.N_MSym, 2) << '\n';
  }
  if (have_atoms) {
    Lun << (MS.Centred == 2 ? " => The crystallographic structure is centric (-1 at origin) "
                            : " => The crystallographic structure is acentric  ")
        << '\n';
    // Tested in order: MCentred of 2 wins, and only then does Centred of 2 mean anti-centric. So
    // Centred 2 with MCentred 1 prints "centric" for the crystal and "anti-centric" for the
    // magnetic structure.
    Lun << (MS.MCentred == 2   ? " => The magnetic structure is centric "
            : MS.Centred == 2 ? " => The magnetic structure is anti-centric  "
                              : " => The magnetic structure is acentric  ")
        << '\n';
  }
  Lun << " => Number of propagation vectors: " << I(MS.N_kv, 2) << '\n';
  for (int k = 0; k < MS.N_kv; ++k)
    Lun << " => Propagation vectors #" << I(k + 1, 2) << " = (" << F3(MS.Kv[k], 8, 4) << " )\n";
}

// Centring vectors two to a line of 100 columns.
void list_centring_vectors(std::ostream& Lun, const Magnetic_Structure_Type& MS) {
  // Entry 0 of Latt_trans is counted in Num_Lat but not listed, hence the minus one here and the
  // loop from 1.
  Lun << " => Centring vectors:" << I(MS.Num_Lat - 1, 3) << '\n';
  // Four lines of two vectors have room for vectors 1 to 7, which means Num_Lat up to 8.
  std::array<std::string, 4> lines;
  lines.fill(std::string(100, ' '));
  int cur = 0;
  for (int n = 1; n < MS.Num_Lat; ++n) {
    std::string t;
    TELK_String_Utilities::Frac_Trans_2Dig(MS.Latt_trans[n], t);
    const std::string piece = pad(" => Latt(" + I(n, 2) + "): " + rtrim(t), 50);
    // Odd n goes to the left half and even n to the right. The piece must be exactly 50
    // characters, or the replacement would change the length of the line and shift the other half.
    lines[cur].replace(n % 2 == 1 ? 0 : 50, 50, piece);
    if (n % 2 == 0) ++cur;
  }
  for (int l = 0; l <= (MS.Num_Lat - 1) / 2; ++l) Lun << lines[l] << '\n';
}

// Real or imaginary parts of the basis functions of irrep j for operator o.
std::string basis_functions_text(const Magnetic_Structure_Type& MS, int j, int o, bool imag) {
  // The count is cut to Max_Basis so that f stays within the room of Basis_fun, whatever the
  // record claims.
  const int nb = std::min(std::abs(MS.N_basis[j]), Max_Basis);
  std::string s;
  for (int f = 0; f < nb; ++f) {
    for (int c = 0; c < 3; ++c) {
      const auto z = MS.Basis_fun[j][o][f][c];
      s += F(imag ? z.imag() : z.real(), 9, 4);
    }
    s += "  ";
  }
  return s;
}

// Every operator with its symbol, and its magnetic operators or basis
// functions.
void list_operators(std::ostream& Lun, const Magnetic_Structure_Type& MS) {
  Lun << "\n => List of all Symmetry Operators and Symmetry Symbols\n\n";
  for (int o = 0; o < MS.NumOps; ++o) {
    std::string sym;
    CS::Symmetry_Symbol_Xyz(MS.SymopSymb[o], sym);
    std::string l = " => SYMM(" + I(o + 1, 3) + "): " + rtrim(MS.SymopSymb[o]);
    // Only pads: a longer operator text is kept whole and pushes "Symbol:" to the right.
    if (l.size() < 49) l.resize(49, ' ');
    Lun << l << "Symbol: " << rtrim(sym) << '\n';
    if (MS.N_irreps == 0) {
      for (int i = 0; i < MS.N_MSym; ++i)
        Lun << "    MSYMM(" << I(o + 1, 2) << "," << I(i + 1, 2) << "): " << rtrim(MS.MSymopSymb[o][i]) << '\n';
    } else if (o < Max_Basis_Ops) {
      // Basis functions are held for the first Max_Basis_Ops operators only. Later operators still
      // get their SYMM line, but no BASR or BASI lines.
      for (int j = 0; j < MS.N_irreps; ++j) {
        Lun << "    BASR(" << I(o + 1, 2) << "," << I(j + 1, 2) << "): " << basis_functions_text(MS, j, o, false) << '\n';
        if (MS.N_basis[j] < 0)
          Lun << "    BASI(" << I(o + 1, 2) << "," << I(j + 1, 2) << "): " << basis_functions_text(MS, j, o, true) << '\n';
      }
    }
  }
}

// Guards each use of m - 1 as an index. m counts from 1, so 0 and negative numbers fail, and the
// range is tested before N_basis is read. An irrep with no functions fails too, since there would
// be nothing to sum.
bool irrep_ok(const Magnetic_Structure_Type& MS, int m) {
  return m >= 1 && m <= std::min(MS.N_irreps, Max_Irreps) && MS.N_basis[m - 1] != 0;
}

// Asymmetric unit with coefficients of the basis functions.
void list_basis_coefficients(std::ostream& Lun, const Magnetic_Structure_Type& MS,
                             const TELK_Atoms::MAtom_List_Type& Atoms, int na) {
  Lun << "  The Fourier coefficients are of the form: Sk(j) = 1/2 Sum(i){Ci* Basf(i,imat)} exp {-2pi i "
         "Mphask(j)}\n"
      << "  Where Ci are coefficients given below, Basf are the basis functions given above -> Irrep# imat\n";
  for (int i = 0; i < na; ++i) {
    const auto& a = Atoms.Atoms[i];
    Lun << atom_line(a) << '\n';
    // Num_K comes with the atom, and the cap keeps v within the per-atom arrays of Max_Mag_K sets.
    for (int v = 0; v < std::min(a.Num_K, TELK_Atoms::Max_Mag_K); ++v) {
      const int m = a.Mag_Set[v];
      // A refused set costs only its own line; the atom's other sets are still listed.
      if (!irrep_ok(MS, m)) {
        Lun << bad_set(v + 1, "Irrep #", m) << '\n';
        continue;
      }
      Lun << "  Coef_BasF(" << I(v + 1, 2) << ") = 1/2 {(";
      // These are the coefficients as stored, before the real/imaginary indicator and the phase
      // are applied. list_copy_from_basis does that for each copy.
      for (int f = 0; f < std::min(std::abs(MS.N_basis[m - 1]), Max_Basis); ++f) Lun << F(a.Basis_Coef[v][f], 11, 5);
      Lun << ")}  exp { -2pi i " << F(a.Phase[v], 9, 5) << "}  -> Irrep #" << I(m, 4) << '\n';
    }
  }
}

// Asymmetric unit with the field and the local susceptibility tensors.
void list_susceptibilities(std::ostream& Lun, const TELK_Atoms::MAtom_List_Type& Atoms, int na) {
  // The direction is printed as given, not normalised. list_structure scales it to the field value
  // before any moment is worked out.
  Lun << "  The magnetic structure is induced by an applied magnetic field of " << F(Atoms.Field_Value, 8, 3)
      << " Tesla\n"
      << "  The direction of the applied magnetic field is: [" << F3(Atoms.Field_Dir, 8, 3) << " ] in crystal space\n";
  for (int i = 0; i < na; ++i) {
    const auto& a = Atoms.Atoms[i];
    Lun << atom_line(a) << "\n     Chi-Tensor( Chi11,Chi22,Chi33,Chi12,Chi13,Chi23) =  (";
    // Chi is stored as the diagonal 11, 22, 33 and then 12, 13, 23. The heading above and
    // induced_site both rely on this order.
    for (float c : a.Chi) Lun << F(c, 10, 5);
    Lun << ")\n";
  }
}

// Asymmetric unit with Fourier coefficients.
void list_fourier_coefficients(std::ostream& Lun, const Magnetic_Structure_Type& MS,
                               const TELK_Atoms::MAtom_List_Type& Atoms, int na) {
  Lun << "  The Fourier coefficients are of the form: Sk(j) = 1/2 { Rk(j) + i Ik(j) } exp {-2pi i Mphask(j)}\n"
      << "  They are written for each atom j as Sk( j)= 1/2 {(Rx Ry Rz)+i( Ix Iy Iz)} exp{-2pi i Mphask} -> "
         "MagMatrix # imat\n"
      << "  In case of k=2H (H reciprocal lattice vector) Sk(j)= (Rx Ry Rz)\n";
  for (int i = 0; i < na; ++i) {
    const auto& a = Atoms.Atoms[i];
    Lun << atom_line(a) << '\n';
    for (int v = 0; v < std::min(a.Num_K, TELK_Atoms::Max_Mag_K); ++v) {
      // Index v pairs coefficient set v with propagation vector v. When that vector is equivalent
      // to its negative the coefficient is written as real, so the factor 1/2, the imaginary part
      // and the phase are left out.
      if (TELK_Propagation_Vectors::K_Equiv_Minus_K(MS.Kv[v], MS.Lattice))
        Lun << "     Sk(" << I(v + 1, 2) << ") =  (" << F3(a.Fourier_Re[v], 11, 5) << ")  -> MagMatrix #"
            << I(a.Mag_Set[v], 4) << '\n';
      else
        Lun << "     Sk(" << I(v + 1, 2) << ") = 1/2 {(" << F3(a.Fourier_Re[v], 11, 5) << ") + i ("
            << F3(a.Fourier_Im[v], 11, 5) << ")}  exp { -2pi i " << F(a.Phase[v], 9, 5) << "}  -> MagMatrix #"
            << I(a.Mag_Set[v], 4) << '\n';
    }
  }
}

// What the primitive-cell list needs: the kind of description and the field
// in Tesla along its direction, in crystal axes.
struct Cell_List {
  // At most one of the two is true, because list_structure sets induced only when there are no
  // irreps. Both false means the copies go through the magnetic operators. H matters only when
  // induced is true.
  bool basis = false, induced = false;
  Vec3 H{};
};

// The coefficients of copy u of atom a from the basis functions.
void list_copy_from_basis(std::ostream& Lun, const Magnetic_Structure_Type& MS, const TELK_Atoms::MAtom_Type& a,
                          int u) {
  for (int v = 0; v < std::min(a.Num_K, TELK_Atoms::Max_Mag_K); ++v) {
    const int m = a.Mag_Set[v];
    // The operator index u is tested along with the irrep, because Basis_fun is indexed by both.
    if (!irrep_ok(MS, m) || u >= Max_Basis_Ops) {
      Lun << bad_set(v + 1, "Irrep #", m) << '\n';
      continue;
    }
    CVec S{};
    for (int j = 0; j < std::min(std::abs(MS.N_basis[m - 1]), Max_Basis); ++j) {
      const float b = static_cast<float>(MS.Basis_imag[m - 1][j]);
      // The indicator b turns the stored real coefficient into a real or imaginary one: b = 0
      // multiplies by 1 and b = 1 by i, so a coefficient of 2 becomes 2 or 2i.
      const std::complex<float> cj = a.Basis_Coef[v][j] * std::complex<float>(1.0f - b, b);
      for (int c = 0; c < 3; ++c) S[c] += cj * MS.Basis_fun[m - 1][u][j][c];
    }
    // The phase is common to all functions of the set, so it is applied once after the sum. With
    // Phase 0.25 the factor is -i, and a component of 2i becomes 2.
    const auto ph = turn(-a.Phase[v]);
    for (auto& z : S) z *= ph;
    Lun << sk_line(v + 1, S, 11) << '\n';
  }
}

// The induced moment of copy u of atom a at x and its rotated tensor.
void list_copy_induced(std::ostream& Lun, const Magnetic_Structure_Type& MS, const TELK_Atoms::MAtom_Type& a, int u,
                       const std::string& head, const Vec3& x, const Vec3& H) {
  // Only the rotation part is needed, since a translation leaves the tensor unchanged; the caller
  // has already applied the full operator to get x.
  const detail::Induced_Site site = detail::induced_site(a.Chi, MS.SymOp[u].Rot, H);
  Lun << head << F3(x, 11, 5) << "   Induced moment: [" << F3(site.M, 11, 5) << " ]\n"
      << "             Local Susceptibility Tensor: \n";
  for (const auto& row : site.Chi)
    Lun << std::string(28, ' ') << F(row[0], 14, 5) << F(row[1], 14, 5) << F(row[2], 14, 5) << '\n';
}

// The Fourier coefficients of copy u of atom a through its magnetic operator.
void list_copy_from_operators(std::ostream& Lun, const Magnetic_Structure_Type& MS, const TELK_Atoms::MAtom_Type& a,
                              int u) {
  for (int v = 0; v < std::min(a.Num_K, TELK_Atoms::Max_Mag_K); ++v) {
    const int m = a.Mag_Set[v];
    // m picks one of the N_MSym magnetic operators, counted from 1, that belong to
    // crystallographic operator u. Both indices are checked before MSymOp is read.
    if (!(m >= 1 && m <= MS.N_MSym) || u >= static_cast<int>(MS.MSymOp.size())) {
      Lun << bad_set(v + 1, "MagMatrix #", m) << '\n';
      continue;
    }
    const MSym_Oper_Type& op = MS.MSymOp[u][m - 1];
    // The operator's phase adds and the atom's phase subtracts: Phas 0.5 with Phase 0.25 leaves a
    // quarter turn, a factor of i.
    const auto f = turn(op.Phas) * turn(-a.Phase[v]);
    CVec S{};
    // The integer rotation acts on the complex vector Re + i Im as a whole, so the real and
    // imaginary parts are rotated alike.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        S[r] += static_cast<float>(op.Rot[r][c]) * std::complex<float>(a.Fourier_Re[v][c], a.Fourier_Im[v][c]);
    for (auto& z : S) z *= f;
    Lun << sk_line(v + 1, S, 10) << '\n';
  }
}

// Every copy of atom a by the operators, one per lattice class, with what it
// carries.
void list_atom_copies(std::ostream& Lun, const Magnetic_Structure_Type& MS, const TELK_Atoms::MAtom_Type& a,
                      const Cell_List& cl) {
  const int nops = std::min<int>(MS.NumOps, static_cast<int>(MS.SymOp.size()));
  // Holds the positions already listed for this atom, so each atom starts with an empty list. An
  // atom on a special position is reached by several operators but must appear once.
  std::vector<Vec3> seen;  // the list grows with the copies
  // With induced moments both the starting position and each copy are reduced with Modulo_Lat. In
  // the other descriptions the operator's result is kept as it comes, outside the cell or not.
  const Vec3 x0 = cl.induced ? TELK_Math_General::Modulo_Lat(a.Coord) : a.Coord;
  for (int u = 0; u < nops; ++u) {
    Vec3 x = CS::ApplySO(MS.SymOp[u], x0);
    if (cl.induced) x = TELK_Math_General::Modulo_Lat(x);
    bool dup = false;
    // Two positions are the same copy when they differ by a translation of the lattice, centring
    // included: in a body-centred lattice 0,0,0 and 1/2,1/2,1/2 count as one. The first operator
    // to reach a position supplies its coefficients, so changing the operator order can change
    // which are printed.
    for (const Vec3& p : seen)
      if (CS::Lattice_Trans(Vec3{p[0] - x[0], p[1] - x[1], p[2] - x[2]}, MS.Lattice)) {
        dup = true;
        break;
      }
    if (dup) continue;
    seen.push_back(x);
    // The number shown is that of the operator, not of the copy, so it skips the operators whose
    // positions were duplicates.
    const std::string head = " =>  Atom " + pad(a.Label, 10) + "(" + I(u + 1, 2) + ") :";
    if (cl.basis) {
      Lun << head << F3(x, 9, 5) << '\n';
      list_copy_from_basis(Lun, MS, a, u);
    } else if (cl.induced) {
      list_copy_induced(Lun, MS, a, u, head, x, cl.H);
    } else {
      Lun << head << F3(x, 8, 5) << '\n';
      list_copy_from_operators(Lun, MS, a, u);
    }
  }
  // the copies of an atom end with a line of two blanks (none with induced moments)
  if (!cl.induced) Lun << "  \n";
}

// The asymmetric unit in its description, then every atom of the primitive
// cell.
void list_structure(std::ostream& Lun, const Magnetic_Structure_Type& MS, const TELK_Atoms::MAtom_List_Type& Atoms,
                    const TELK_Crystal_Metrics::Cell_Type* Cell) {
  const std::string eq36(36, '=');
  // The smaller of the stated count and the real length of the list bounds every atom loop below.
  const int na = std::min<int>(Atoms.Natoms, static_cast<int>(Atoms.Atoms.size()));
  const bool basis = MS.N_irreps != 0;
  // Irreps take precedence: a susceptibility flag has no effect when the record holds basis
  // functions.
  const bool induced = !basis && Atoms.Suscept;
  Lun << '\n' << eq36 << "\n== Magnetic Structure Information ==\n" << eq36 << "\n\n \n";
  Lun << "== Magnetic Asymmetric Unit Data ==\n \n\n";
  if (basis) list_basis_coefficients(Lun, MS, Atoms, na);
  else if (induced) list_susceptibilities(Lun, Atoms, na);
  else list_fourier_coefficients(Lun, MS, Atoms, na);

  Lun << "\n \n== List of all atoms and Fourier coefficients in the primitive cell ==\n \n\n";
  Cell_List cl;
  cl.basis = basis;
  // The field's length can be measured only with a cell. Without one, the copies are listed
  // through the magnetic operators, even though the asymmetric unit above shows the tensors.
  cl.induced = induced && Cell;
  if (cl.induced) {
    const float len = TELK_Math_3D::Veclength(Cell->Cr_Orth_cel, Atoms.Field_Dir);
    // Scales the direction so that its length in the cell's metric equals the field value: a
    // direction of length 4 and a field of 2 halve each component. A direction of zero length
    // gives a zero field instead of a division by zero, and so zero moments.
    for (int c = 0; c < 3; ++c) cl.H[c] = len > 0.0f ? Atoms.Field_Value * Atoms.Field_Dir[c] / len : 0.0f;
  }
  for (int i = 0; i < na; ++i) list_atom_copies(Lun, MS, Atoms.Atoms[i], cl);
}

// Each domain has one population, or two when Chirality is set, one for each of the Chir-1 and
// Chir-2 columns of the heading.
void list_domains(std::ostream& Lun, const Magnetic_Domain_Set_Type& D) {
  Lun << " => Magnetic S-Domains are present\n";
  if (D.Chirality) Lun << "    Chirality domains are also present                     Chir-1      Chir-2\n";
  for (int d = 0; d < std::min(D.N_Domains, Max_Domains); ++d) {
    Lun << "      Matrix of Magnetic Domain #:" << I(d + 1, 2);
    if (D.Chirality)
      Lun << " -> Populations: " << F(D.Population[d][0], 12, 4) << F(D.Population[d][1], 12, 4) << '\n';
    else
      Lun << " -> Population: " << F(D.Population[d][0], 12, 4) << '\n';
    for (const auto& row : D.Domain_Matrix[d])
      Lun << std::string(20, ' ') << I(row[0], 4) << I(row[1], 4) << I(row[2], 4) << '\n';
  }
}

}  // namespace

namespace detail {

Induced_Site induced_site(const std::array<float, 6>& c, const IMat3& R, const Vec3& H) {
  // Spreads the six values into the full symmetric matrix, so that the sums below can run over all
  // p and q without treating the off-diagonal terms apart.
  const float X[3][3] = {{c[0], c[3], c[4]}, {c[3], c[1], c[5]}, {c[4], c[5], c[2]}};
  Induced_Site out;
  auto& Xp = out.Chi;
  // Adds up R Chi R^T term by term, which relies on Chi starting at zero. For a quarter turn about
  // z with rows (0,-1,0), (1,0,0), (0,0,1), the new 11 element is the old 22 and the new 12 is
  // minus the old 12.
  for (int r = 0; r < 3; ++r)
    for (int s = 0; s < 3; ++s)
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) Xp[r][s] += static_cast<float>(R[r][p] * R[s][q]) * X[p][q];
  // Uses the rotated tensor, so it has to follow the loops above. H itself isn't rotated: the
  // field is the same for every copy.
  for (int r = 0; r < 3; ++r) out.M[r] = Xp[r][0] * H[0] + Xp[r][1] * H[1] + Xp[r][2] * H[2];
  return out;
}

}  // namespace detail

// Writes the sections in a fixed order: symmetry summary, centring vectors, operators, atoms,
// domains. Sections with nothing to show are left out; without atoms the centricity lines go as
// well. Domains and Cell may be null: a null Domains drops its section, and a null Cell rules out
// the induced moments.
void Write_Magnetic_Structure_Report(std::ostream& Lun, const Magnetic_Structure_Type& MS,
                                     const TELK_Atoms::MAtom_List_Type& Atoms,
                                     const Magnetic_Domain_Set_Type* Domains,
                                     const TELK_Crystal_Metrics::Cell_Type* Cell) {
  const bool have_atoms = Atoms.Natoms > 0;
  list_symmetry_summary(Lun, MS, have_atoms);
  if (MS.Num_Lat > 1) list_centring_vectors(Lun, MS);
  if (MS.NumOps > 0) list_operators(Lun, MS);
  if (have_atoms) list_structure(Lun, MS, Atoms, Cell);
  if (Domains) list_domains(Lun, *Domains);
}

}  // namespace TELK_Magnetic_Symmetry
