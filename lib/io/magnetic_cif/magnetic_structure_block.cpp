// Reader of the magnetic-structure block of library input files.
#include "lib/io/magnetic_cif/magnetic_structure_block.h"
#include "lib/io/magnetic_cif/magnetic_structure_block_steps.h"

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace TELK_Magnetic_Symmetry {

namespace detail {

// Counts every comma and remembers where the third stands. With exactly three, "x,y,z,0.5" becomes
// "x,y,z" and the result is 0.5; with fewer or more, op stays whole and the result is zero.
float split_domain_phase(std::string& op) {
  float ph = 0.0f;
  std::size_t p = 0;
  int commas = 0;
  for (std::size_t j = 0; j < op.size(); ++j)
    if (op[j] == ',' && ++commas == 3) p = j;
  if (commas == 3) {
    // A phase that cannot be read counts as zero and raises no error, and the text after the third
    // comma is still cut off below.
    if (fortran_io::read_list(op.substr(p + 1), {&ph}).status != 0) ph = 0.0f;
    op = op.substr(0, p);
  }
  return ph;
}

}  // namespace detail

namespace {

namespace fio = fortran_io;
namespace CS = TELK_Crystallographic_Symmetry;
using text::ltrim;
using text::rtrim;
using TELK_Atoms::Max_Mag_K;

// Column numbers used on the result count from the first non-blank character, so indentation does
// not matter. Text past 132 characters is dropped, and everything is in lower case, which is why
// steps that must keep case take the raw line.
std::string normalised(const std::string& line) {
  std::string s = ltrim(text::lower(line));
  return s.substr(0, std::min<std::size_t>(s.size(), 132));
}
// Columns are 1-based. A column past the end gives an empty string, which the list reader then
// gets instead of substr throwing.
std::string from_col(const std::string& s, std::size_t c) { return c <= s.size() ? s.substr(c - 1) : std::string(); }
// Both ends are 1-based and inclusive, so a 0-based position of ':' passed as c2 stops just before
// the colon: in "magdomt x,y,z:1" the colon is at index 13 and columns 9 to 13 hold "x,y,z".
std::string cols(const std::string& s, std::size_t c1, std::size_t c2) {
  if (c1 > s.size()) return {};
  return s.substr(c1 - 1, std::min(s.size(), c2) - (c1 - 1));
}
bool starts(const std::string& s, std::string_view k) { return s.compare(0, k.size(), k) == 0; }
// Returns false in every case, so a step can record the error and stop the pass with a single
// "return fail(...)".
bool fail(const std::string& mess) {
  Err_MagSym = true;
  Err_MagSym_Mess = mess.substr(0, std::min<std::size_t>(mess.size(), 150));
  return false;
}
bool read_ok(const std::string& s, const std::vector<fio::Target>& t) { return fio::read_list(s, t).status == 0; }
bool reals(const std::string& s, std::span<float> out) { return fio::read_list_reals(s, out).status == 0; }
std::string i3(int v) { return fio::write_I(v, 3); }
std::string irrep_op(const char* what, int k, int o) {
  return std::string(what) + i3(k) + " for symmetry operator # " + i3(o);
}

// Matched as prefixes, so "magdomt" is found as "magdom". "basi" is absent on purpose of the flow:
// read_basr takes that line itself, right after the "basr" line it belongs to.
constexpr std::string_view Keywords[] = {"magmod", "mag_field", "lattice", "spherical", "magcent", "kvect",
                                         "magdom", "irreps",    "icomp",   "shubnikov", "symm",    "msym",
                                         "basr",   "matom",     "skp",     "chi",       "bfcoef"};
std::string keyword_of(const std::string& s) {
  for (auto k : Keywords)
    if (starts(s, k)) return std::string(k);
  return {};
}
bool is_comment(const std::string& s) { return !s.empty() && (s[0] == '!' || s[0] == '#'); }

// State of one pass over the block. It refers to the caller's objects and owns none of them, so
// the containers may be resized after it is built, but it must not outlive them. Of the counters,
// m and k restart at each operator and s restarts at each atom.
struct Reader {
  const std::vector<std::string>& L;
  int n_end;
  Magnetic_Structure_Type& MS;
  TELK_Atoms::MAtom_List_Type& Atoms;
  Magnetic_Domain_Set_Type* Dom;
  const TELK_Crystal_Metrics::Cell_Type* Cell;
  // Magnetic operators each symmetry operator has room for; it has to be set from the block counts
  // before the pass, since with 0 the first "msym" line fails.
  int nmsym_room = 0;
  // counters and switches
  int o = 0, m = 0, k = 0, a = 0, s = 0, d = 0, n = 0, ic = 0;
  // kvect_on and magdom_on start open and, once closed, stay closed. The others are opened by a
  // leading line ("irreps", "symm" or "matom") and closed when their run ends; a step whose switch
  // is off skips the line without an error.
  bool kvect_on = true, magdom_on = true, icomp_on = false, msym_on = false, basr_on = false;
  bool skp_on = false, bfcoef_on = false, shub_read = false;
  int bf_run = 0;
  Shubnikov_Group_Type shub{};

  bool line(int& i, const std::string& kw, const std::string& t, const std::string& raw);

  // one step per keyword; t is the normalised line, raw the line as stored
  bool read_magmod(const std::string& t);
  bool read_mag_field(const std::string& t);
  bool read_lattice(const std::string& t);
  bool read_kvect(const std::string& t);
  bool read_magdom(const std::string& t);
  bool read_irreps(const std::string& t);
  bool read_icomp(const std::string& t);
  bool read_shubnikov(const std::string& raw);
  bool read_symm(const std::string& t);
  bool read_msym(const std::string& t);
  bool read_basr(int& i, const std::string& t);
  bool read_matom(const std::string& raw);
  bool read_skp(const std::string& t);
  bool read_chi(const std::string& t);
  bool read_bfcoef(const std::string& t);
};

// Returns false only when the pass must stop. The index i goes by reference because read_basr may
// consume the following line as well.
bool Reader::line(int& i, const std::string& kw, const std::string& t, const std::string& raw) {
  if (kw == "magmod") return read_magmod(t);
  if (kw == "mag_field") return read_mag_field(t);
  if (kw == "lattice") return read_lattice(t);
  // The frame is consulted as each "skp" line is read, so this keyword has to come before them. A
  // lacking cell records the error but does not stop the pass.
  if (kw == "spherical") {
    MS.Coef_Frame = "Spherical_Frame";
    if (!Cell) fail(" Cell argument is needed when Spherical components are used for Fourier Coefficients!");
    return true;
  }
  // With the value 2, add_inverted_operators copies the magnetic matrices unchanged; with 1 it
  // reverses their sign and phase.
  if (kw == "magcent") {
    MS.MCentred = 2;
    return true;
  }
  if (kw == "kvect") return read_kvect(t);
  if (kw == "magdom") return read_magdom(t);
  if (kw == "irreps") return read_irreps(t);
  if (kw == "icomp") return read_icomp(t);
  if (kw == "shubnikov") return read_shubnikov(raw);
  if (kw == "symm") return read_symm(t);
  if (kw == "msym") return read_msym(t);
  if (kw == "basr") return read_basr(i, t);
  if (kw == "matom") return read_matom(raw);
  if (kw == "skp") return read_skp(t);
  if (kw == "chi") return read_chi(t);
  if (kw == "bfcoef") return read_bfcoef(t);
  return true;
}

bool Reader::read_magmod(const std::string& t) {
  std::string name;
  if (!read_ok(from_col(t, 8), {&name})) return fail(" Error reading magnetic model name in magnetic phase");
  MS.Model_Name = ltrim(name).substr(0, 30);
  return true;
}

// Four numbers are required: the field value, then its direction. Only a value above 1.0e-4 sets
// Suscept, and that later makes the space group's operators replace those of the block.
bool Reader::read_mag_field(const std::string& t) {
  float v[4];
  if (!reals(from_col(t, 10), v)) return fail(" Error reading magnetic field in magnetic phase");
  Atoms.Field_Value = v[0];
  Atoms.Field_Dir = {v[1], v[2], v[3]};
  if (v[0] > 1.0e-4f) Atoms.Suscept = true;
  return true;
}

bool Reader::read_lattice(const std::string& t) {
  std::string lat;
  if (!read_ok(from_col(t, 9), {&lat}) || lat.empty()) return fail(" Error reading lattice type in magnetic phase");
  lat = ltrim(lat).substr(0, 2);
  // A leading minus marks a centred lattice: "-i" gives Centred 2 and Lattice "I", while "i" gives
  // Centred 1 and the same letter.
  if (lat[0] == '-' && lat.size() > 1) {
    MS.Centred = 2;
    MS.Lattice = std::string(1, text::upper_char(lat[1]));
  } else {
    MS.Centred = 1;
    MS.Lattice = std::string(1, text::upper_char(lat[0]));
  }
  return true;
}

bool Reader::read_kvect(const std::string& t) {
  // Only the first run of "kvect" lines counts; later ones are passed over.
  if (!kvect_on) return true;
  float v[3];
  if (!reals(from_col(t, 6), v)) return fail(" Error reading propagation vectors");
  if (MS.N_kv >= Max_Prop_Vectors)
    return fail(" Too many propagation vectors, the maximum allowed is " + std::to_string(Max_Prop_Vectors));
  MS.Kv[MS.N_kv++] = {v[0], v[1], v[2]};
  return true;
}

// "magdom" (matrix and phase) or "magdomt" (operator with translation and an
// optional phase after its third comma), then ":" and the population(s).
bool Reader::read_magdom(const std::string& t) {
  if (!Dom || !magdom_on) return true;
  if (d >= Max_Domains)
    return fail(" Too many magnetic S-domains, the maximum allowed is " + std::to_string(Max_Domains));
  // d counts the domains and n the labels. A domain with chirality uses two labels, so if the
  // first domain has it, the labels are numbered 1 and 2 and the next domain starts at 3.
  ++d;
  ++n;
  if (t.find("twin") != std::string::npos) Dom->Twin = true;
  const std::size_t c = t.find(':');
  if (c == std::string::npos) return fail(" Error reading magnetic S-domains");
  float ph = 0.0f;
  // Cleared here so that an error left by an earlier parse is not blamed on this line.
  CS::Symm_Error_Flag = false;
  if (t.find("magdomt") != std::string::npos) {
    std::string op = cols(t, 9, c).substr(0, 30);
    ph = detail::split_domain_phase(op);
    Vec3 tr{};
    CS::Read_Xsym(op, 1, Dom->Domain_Matrix[d - 1], tr);
    Dom->Domain_Translation[d - 1] = tr;
    Dom->Domain_Translations = true;
  } else {
    CS::Read_Msymm(cols(t, 8, c), Dom->Domain_Matrix[d - 1], ph);
    Dom->Domain_Translation[d - 1] = {};
    Dom->Domain_Translations = false;
  }
  // Later parses clear the symmetry error state: report a wrong operator now.
  if (CS::Symm_Error_Flag) return fail(" Error reading symmetry: " + rtrim(CS::Symm_Error_Text));
  // The phase decides how many populations the line must carry: two when it exceeds 0.001,
  // otherwise one, in which case the second stored population keeps its value.
  Dom->Chirality = ph > 0.001f;
  float pop[2] = {0.0f, 0.0f};
  if (!reals(t.substr(c + 1), std::span<float>(pop, Dom->Chirality ? 2 : 1)))
    return fail(" Error reading magnetic S-domains");
  Dom->Population[d - 1] = {pop[0], Dom->Chirality ? pop[1] : Dom->Population[d - 1][1]};
  Dom->Domain_Label[d - 1][0] = "magdom" + fio::write_I(n, 2, 2);
  if (Dom->Chirality) {
    ++n;
    Dom->Domain_Label[d - 1][1] = "magdom" + fio::write_I(n, 2, 2);
  }
  Dom->N_Domains = d;
  return true;
}

// The text is read twice, because the number of irreps tells how many further values to expect.
// "irreps 2 1 -2" gives N_irreps 2 and N_basis 1 and -2; a negative count means that the basis
// functions also have imaginary parts.
bool Reader::read_irreps(const std::string& t) {
  int ni = 0;
  if (!read_ok(from_col(t, 7), {&ni})) return fail(" Error reading number of irreducible representations");
  // Checked before the second read, whose targets point into N_basis and must stay within
  // Max_Irreps.
  if (ni < 0 || ni > Max_Irreps)
    return fail(" Too many irreducible representations, the maximum allowed is " + std::to_string(Max_Irreps));
  MS.N_irreps = ni;
  std::vector<fio::Target> tg{&ni};
  for (int j = 0; j < MS.N_irreps; ++j) tg.push_back(&MS.N_basis[j]);
  if (!read_ok(from_col(t, 7), tg)) return fail(" Error reading number of basis functions of irreducible representations");
  for (int j = 0; j < MS.N_irreps; ++j)
    if (std::abs(MS.N_basis[j]) > Max_Basis)
      return fail(" Too many basis functions of irrep " + i3(j + 1) + ", the maximum allowed is " +
                  std::to_string(Max_Basis));
  icomp_on = true;
  ic = 0;
  return true;
}

// The lines carry no irrep number: they are matched to the irreps in the order of the "irreps"
// line, each with as many indicators as that irrep has basis functions.
bool Reader::read_icomp(const std::string& t) {
  if (!icomp_on) return true;
  if (ic >= MS.N_irreps) return fail(" More ICOMP lines than irreducible representations");
  const int nb = std::abs(MS.N_basis[ic]);
  std::vector<fio::Target> tg;
  for (int j = 0; j < nb; ++j) tg.push_back(&MS.Basis_imag[ic][j]);
  if (!read_ok(from_col(t, 6), tg))
    return fail(" Error reading real/imaginary indicators of BF coeff. of irreducible representations");
  ++ic;
  return true;
}

// Works on the raw line, as the normalised one would lose the capitals of the symbol. Once a group
// is accepted, later "symm", "msym" and "basr" lines are skipped.
bool Reader::read_shubnikov(const std::string& raw) {
  // The keyword may stand after leading blanks: the symbol follows it.
  const std::string line = ltrim(raw);
  const std::string symb = ltrim(line.size() >= 10 ? line.substr(9) : std::string()).substr(0, 30);
  Set_Shubnikov_Group(symb, shub, MS);
  if (Err_MagSym) return false;
  shub_read = true;
  return true;
}

bool Reader::read_symm(const std::string& t) {
  if (shub_read) return true;
  ++o;
  // In range because count_block counted the "symm" lines with the same prefix and comment tests
  // before the arrays were sized.
  MS.SymopSymb[o - 1] = cols(t, 5, 44);
  m = 0;
  k = 0;
  msym_on = basr_on = true;
  return true;
}

bool Reader::read_msym(const std::string& t) {
  if (!msym_on || shub_read) return true;
  // The room comes from the "msym" run of the first operator, so a later operator may not have
  // more magnetic operators than the first.
  if (m >= nmsym_room)
    return fail(" Too many MSYM lines for symmetry operator # " + i3(o) + ", the maximum allowed is " +
                std::to_string(nmsym_room));
  MS.MSymopSymb[o - 1][m++] = cols(t, 5, 44);
  return true;
}

// Real parts of the basis functions of the next irrep for operator o; for a
// negative count the "basi" line after it gives the imaginary parts (i moves
// past it).
bool Reader::read_basr(int& i, const std::string& t) {
  if (!basr_on || shub_read) return true;
  ++k;
  // The irrep is implied by the position of the line under its operator: the second "basr" after a
  // "symm" belongs to irrep 2. This check precedes the lookup in N_basis.
  if (k > MS.N_irreps || k > Max_Irreps) return fail(irrep_op(" No irreducible representation for BASR line of irrep ", k, o));
  if (o > Max_Basis_Ops)
    return fail(" Too many operators with basis functions, the maximum allowed is " + std::to_string(Max_Basis_Ops));
  const int nb = std::abs(MS.N_basis[k - 1]);
  // Three components for each function, one function after another, so component c of function j
  // is at 3 * j + c. The imaginary parts stay zero when the count is positive.
  std::vector<float> re(3 * nb, 0.0f), im(3 * nb, 0.0f);
  if (!reals(from_col(t, 5), re)) return fail(irrep_op(" Error reading basis fuctions (BASR) of irrep ", k, o));
  if (MS.N_basis[k - 1] < 0) {
    // i is 1-based while L is 0-based, so L[i] is already the next line. The test against n_end
    // keeps the look-ahead inside the block.
    const std::string nx = i < n_end ? normalised(L[i]) : std::string();
    if (!starts(nx, "basi")) return fail(irrep_op(" Lacking BASI keyword of irrep ", k, o));
    ++i;
    if (!reals(from_col(nx, 5), im)) return fail(irrep_op(" Error reading basis fuctions (BASI) of irrep ", k, o));
  }
  for (int j = 0; j < nb; ++j)
    for (int c = 0; c < 3; ++c) MS.Basis_fun[k - 1][o - 1][j][c] = {re[3 * j + c], im[3 * j + c]};
  return true;
}

// Takes the raw line so that label and scattering symbol keep their case. The five numbers are
// three coordinates, Biso and occupancy. It also opens "skp" and "bfcoef" for this atom and
// restarts their shared count.
bool Reader::read_matom(const std::string& raw) {
  ++a;
  if (a > Atoms.Natoms) return fail(" Error reading magnetic atom #" + fio::write_I(a, 4));
  auto& at = Atoms.Atoms[a - 1];
  const std::string r = from_col(ltrim(raw), 6);
  std::string lab, sym;
  float v[5];
  if (!read_ok(r, {&lab, &sym, &v[0], &v[1], &v[2], &v[3], &v[4]}))
    return fail(" Error reading magnetic atom #" + fio::write_I(a, 4));
  at.Label = lab.substr(0, 10);
  at.Sfac_Symbol = sym.substr(0, 4);
  at.Coord = {v[0], v[1], v[2]};
  at.Biso = v[3];
  at.Occ = v[4];
  s = 0;
  skp_on = bfcoef_on = true;
  return true;
}

// Spherical components (modulus, phi, theta in degrees) in crystallographic
// units of the cell; zero without a cell.
Vec3 spherical_to_crystal(const Vec3& sp, const TELK_Crystal_Metrics::Cell_Type* Cell) {
  Vec3 out{};
  if (!Cell) return out;
  std::array<float, 3> xc{};
  // The third component is passed before the second, as the stored triple has phi ahead of theta.
  TELK_Math_3D::Get_Cart_From_Spher_sp(sp[0], sp[2], sp[1], xc, "D");
  for (int r = 0; r < 3; ++r) {
    float sum = 0.0f;
    for (int c = 0; c < 3; ++c) sum += Cell->Orth_Cr_cel[r][c] * xc[c];
    // The matrix product for axis r is multiplied by the length of that cell edge, giving a
    // component along the axis in the units of the modulus.
    out[r] = sum * Cell->Cell_Len[r];
  }
  return out;
}

// A line holds the set number, the value for Mag_Set, three real and three imaginary components
// and the phase. The slot is chosen by the set number, whereas Num_K counts lines, so sets
// numbered 1, 2, 3 without gaps keep the two in step.
bool Reader::read_skp(const std::string& t) {
  if (!skp_on) return true;
  ++s;
  if (s > Max_Mag_K) return fail(" Too many Fourier Coefficients, the maximum allowed is 12! ");
  auto& at = Atoms.Atoms[a - 1];
  int v = 0, mm = 0;
  float x[7];
  if (!read_ok(from_col(t, 4), {&v, &mm, &x[0], &x[1], &x[2], &x[3], &x[4], &x[5], &x[6]}))
    return fail(" Error reading Fourier Coefficient #" + i3(s));
  if (v < 1 || v > Max_Mag_K) return fail(" Set number out of range 1-12 in Fourier Coefficient #" + i3(s));
  at.Num_K = s;
  at.Mag_Set[v - 1] = mm;
  at.Phase[v - 1] = x[6];
  const Vec3 R{x[0], x[1], x[2]}, I{x[3], x[4], x[5]};
  // In the spherical frame both forms are kept: the values as read and their conversion to the
  // crystal axes.
  if (MS.Coef_Frame == "Spherical_Frame") {
    at.Fourier_Re_Spher[v - 1] = R;
    at.Fourier_Im_Spher[v - 1] = I;
    at.Fourier_Re[v - 1] = spherical_to_crystal(R, Cell);
    at.Fourier_Im[v - 1] = spherical_to_crystal(I, Cell);
  } else {
    at.Fourier_Re[v - 1] = R;
    at.Fourier_Im[v - 1] = I;
  }
  return true;
}

bool Reader::read_chi(const std::string& t) {
  float c[6];
  // "chi" has no switch that "matom" would open, so the atom count is tested here to avoid
  // indexing before the first atom.
  if (a < 1 || !reals(from_col(t, 4), c)) return fail(" Error reading Local Susceptibility Coefficient for atom #" + i3(a));
  auto& at = Atoms.Atoms[a - 1];
  for (int j = 0; j < 6; ++j) at.Chi[j] = c[j];
  // Isotropic means that the first three values agree within 1e-5 and the last three vanish: 2 2 2
  // 0 0 0 is "isotr", and 2 2 2 0 0 0.1 is "aniso".
  const bool iso = std::abs(c[0] - c[1]) < 1e-5f && std::abs(c[1] - c[2]) < 1e-5f &&
                   std::abs(c[3]) + std::abs(c[4]) + std::abs(c[5]) < 1e-5f;
  at.Chi_Type = iso ? "isotr" : "aniso";
  return true;
}

// The first read gets only the set and the irrep, because the irrep fixes how many coefficients
// follow; the second read takes them all. With two basis functions, "bfcoef 1 1 0.5 0.3 0.0" gives
// coefficients 0.5 and 0.3 and phase 0.
bool Reader::read_bfcoef(const std::string& t) {
  if (!bfcoef_on) return true;
  ++s;
  if (s > Max_Mag_K) return fail(" Too many sets of Coefficients, the maximum allowed is 12! ");
  auto& at = Atoms.Atoms[a - 1];
  int v = 0, kk = 0;
  const std::string r = from_col(t, 7);
  if (!read_ok(r, {&v, &kk})) return fail(" Error reading Coefficient of Basis Functions #" + i3(s));
  // N_irreps bounds the irrep number, so the "irreps" line must come before the atoms that use
  // basis functions.
  if (v < 1 || v > Max_Mag_K || kk < 1 || kk > MS.N_irreps)
    return fail(" Set or irrep number out of range in Coefficient of Basis Functions #" + i3(s));
  const int nb = std::abs(MS.N_basis[kk - 1]);
  std::vector<float> cf(nb);
  float ph = 0.0f;
  std::vector<fio::Target> tg{&v, &kk};
  for (auto& x : cf) tg.push_back(&x);
  tg.push_back(&ph);
  if (!read_ok(r, tg)) return fail(" Error reading Coefficient of Basis Functions #" + i3(s));
  at.Num_K = s;
  at.Mag_Set[v - 1] = kk;
  for (int j = 0; j < nb; ++j) at.Basis_Coef[v - 1][j] = cf[j];
  at.Phase[v - 1] = ph;
  return true;
}

// Empties the outputs before anything is read.
void reset_outputs(Magnetic_Structure_Type& MS, TELK_Atoms::MAtom_List_Type& Atoms, Shubnikov_Group_Type* Shub,
                   Magnetic_Domain_Set_Type* Domains) {
  // All of this happens before the block is searched for, so a failed search does not leave the
  // caller with results of an earlier read.
  if (Domains) {
    *Domains = Magnetic_Domain_Set_Type{};
    Domains->N_Domains = 0;
    Domains->Domain_Matrix = {};
    Domains->Population = {};
  }
  if (Shub) *Shub = Shubnikov_Group_Type{};
  TELK_Atoms::Deallocate_MAtom_List(Atoms);
  MS = Magnetic_Structure_Type{};
  Init_Err_MagSym();
}

// Finds the "mag_structure" ... "end_mag" lines between N_Ini and N_End and
// puts them there (0 when not found).
bool find_block(const std::vector<std::string>& L, int& N_Ini, int& N_End) {
  const int nl = static_cast<int>(L.size());
  // Line numbers are 1-based, and zero for either limit means the start or the end of the file.
  if (N_Ini == 0) N_Ini = 1;
  if (N_End == 0) N_End = nl;
  const int last = std::min(N_End, nl);
  if (N_End < N_Ini) {
    N_Ini = N_End = 0;
    return fail(" No magnetic phase found in file!");
  }
  int start = 0, end = 0;
  for (int i = std::max(N_Ini, 1); i <= last; ++i) {
    if (!L[i - 1].empty() && (L[i - 1][0] == '!' || L[i - 1][0] == '#')) continue;
    const std::string t = normalised(L[i - 1]);
    // The search goes on after a start line, so with several of them the last one before the first
    // "end_mag" is taken. An "end_mag" that comes first ends the search without a start, and the
    // block is not found.
    if (starts(t, "mag_structure")) start = i;
    if (starts(t, "end_mag")) {
      end = i;
      break;
    }
  }
  N_Ini = start;
  N_End = end;
  if (start == 0 || end == 0) return fail(" No magnetic phase found in file!");
  return true;
}

// Room for operators, magnetic operators and atoms, and the defaults of the
// field and the domains.
void size_records(const detail::Block_Counts& c, Magnetic_Structure_Type& MS, TELK_Atoms::MAtom_List_Type& Atoms,
                  Magnetic_Domain_Set_Type* Domains) {
  if (c.nsym > 0) {
    // Twice the number of operators read, since add_inverted_operators writes its results in the
    // second half.
    MS.SymopSymb.assign(2 * c.nsym, std::string());
    MS.SymOp.assign(2 * c.nsym, Sym_Oper_Type{});
    if (c.nmsym > 0) {
      MS.MSymopSymb.assign(2 * c.nsym, std::vector<std::string>(c.nmsym));
      MS.MSymOp.assign(2 * c.nsym, std::vector<MSym_Oper_Type>(c.nmsym));
    }
  }
  TELK_Atoms::Allocate_MAtom_List(c.natom, Atoms);
  Atoms.Suscept = false;
  Atoms.Field_Value = 0.0f;
  Atoms.Field_Dir = {0.0f, 0.0f, 1.0f};
  if (Domains) {
    *Domains = Magnetic_Domain_Set_Type{};
    Domains->Population = {};
    // Without "magdom" lines the first domain carries the whole population.
    Domains->Population[0][0] = 1.0f;
  }
}

// Reads the lines inside the block, keyword by keyword. A run of a keyword
// that ends switches it off; lines of a run of "bfcoef" past its first are
// echoed.
bool keyword_pass(Reader& rd, const std::vector<std::string>& L, int N_Ini, int N_End) {
  std::string prev;  // keyword of the last examined line ("" for blank or other)
  for (int i = N_Ini + 1; i <= N_End - 1; ++i) {
    const std::string& raw = L[i - 1];
    const std::string t = normalised(raw);
    // A comment line leaves prev alone and so does not break a run, while a blank or unknown line
    // does: "kvect", blank, "kvect" stores one vector and ignores the second.
    if (is_comment(t)) continue;
    const std::string kw = rtrim(t).empty() ? std::string() : keyword_of(t);
    // The ended run is closed before the new line is handled. In this order a "symm" after "msym",
    // or a "matom" after "skp", closes the old switch and then opens it again for the next
    // operator or atom.
    if (kw != prev) {  // the run of prev ends here
      if (prev == "kvect" && rd.kvect_on && rd.MS.N_kv > 0) rd.kvect_on = false;
      if (prev == "magdom" && rd.Dom) rd.magdom_on = false;
      if (prev == "icomp") rd.icomp_on = false;
      if (prev == "msym") rd.msym_on = false;
      if (prev == "basr") rd.basr_on = false;
      if (prev == "skp") rd.skp_on = false;
      if (prev == "bfcoef") rd.bfcoef_on = false;
      // the line that ends a run is its second examined line at least
      if (prev == "bfcoef" && rd.bf_run >= 1) std::cout << fio::write_I(i, 6) << "  -> " + rtrim(t) << '\n';
      rd.bf_run = 0;
    }
    if (kw == "bfcoef" && rd.bfcoef_on) {
      if (++rd.bf_run >= 2) std::cout << fio::write_I(i, 6) << "  -> " + rtrim(t) << '\n';
    }
    prev = kw;
    if (kw.empty()) continue;
    // After a "basr" with its "basi" line, i already stands on the latter while prev is still
    // "basr", so the next "basr" continues the same run.
    if (!rd.line(i, kw, t, raw)) return false;
  }
  return true;
}

// With a field (induced moments), the operators of the space group on the
// first "spg"/"spaceg" line of the file replace those read. True when found.
bool operators_from_space_group(const std::vector<std::string>& L, Reader& rd, CS::Space_Group_Type& spg) {
  Magnetic_Structure_Type& MS = rd.MS;
  const int nl = static_cast<int>(L.size());
  for (int i = 1; i <= nl; ++i) {
    const std::string t = normalised(L[i - 1]);
    if (!starts(t, "spg") && !starts(t, "spaceg")) continue;
    const std::string r = ltrim(L[i - 1]);
    const std::size_t b = r.find(' ');
    TELK_Crystallographic_Symmetry::Init_Err_Symm();
    // The symbol is what follows the first blank of the unaltered line, with its case kept; a line
    // without a blank passes an empty symbol.
    TELK_Crystallographic_Symmetry::Set_SpaceGroup(b == std::string::npos ? std::string() : rtrim(r.substr(b + 1)),
                                                   spg);
    const int g = spg.Num_Ops;
    MS.Centred = spg.Centred;
    MS.MCentred = 1;
    MS.Lattice = spg.HM_Symbol.substr(0, 1);
    // room for the inverted operators also when the centre is off the origin
    const int room = g * std::max(2, spg.Centred);
    MS.SymopSymb.assign(room, std::string());
    MS.SymOp.assign(room, Sym_Oper_Type{});
    MS.MSymopSymb.assign(room, std::vector<std::string>(1));
    MS.MSymOp.assign(room, std::vector<MSym_Oper_Type>(1));
    for (int j = 0; j < g; ++j) {
      MS.SymopSymb[j] = spg.SymopSymb[j].substr(0, 40);
      std::string sy;
      // The magnetic part is the rotation alone, written in u, v, w with zero phase: the rotation
      // "-x,y,-z" becomes "-u,v,-w, 0.0", which decode_operators parses later like text from the
      // file.
      CS::Get_SymSymbI(spg.SymOp[j].Rot, Vec3{}, sy);
      for (char& c : sy) c = c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
      MS.MSymopSymb[j][0] = sy + ", 0.0";
    }
    // These counters become NumOps and N_MSym, so they must match the arrays filled here: g
    // operators with one magnetic operator each.
    rd.o = g;
    rd.m = 1;
    MS.N_kv = 1;  // the propagation vector read stays
    return true;
  }
  return false;
}

// Index of each atom's species in the magnetic form-factor table (1-based).
void set_form_factor_indices(TELK_Atoms::MAtom_List_Type& Atoms) {
  // The table has to be set up before it is searched. Codes are compared in upper case without
  // trailing blanks, and an atom with no match keeps its index as it was.
  TELK_Scattering_Chemical_Tables::Set_Magnetic_Form_Info();
  const auto& tab = TELK_Scattering_Chemical_Tables::Mag_Form_J0;
  for (auto& at : Atoms.Atoms) {
    const std::string u = text::upper(at.Sfac_Symbol);
    for (std::size_t j = 0; j < tab.size() && j < 119; ++j)
      if (rtrim(tab[j].Code) == rtrim(u)) {
        at.Aux_Index[1] = static_cast<int>(j) + 1;
        break;
      }
  }
}

// Operators and magnetic operators from their symbols.  Each parse clears
// the symmetry error state, so it is tested after every one: a wrong text
// is reported even when later ones read well.
bool decode_operators(Magnetic_Structure_Type& MS) {
  auto symmetry_error = [] { return fail(" Error reading symmetry: " + rtrim(CS::Symm_Error_Text)); };
  // With no operators the loop below never runs, so an error left by an earlier step, such as
  // setting the space group, is reported here.
  if (MS.NumOps == 0 && CS::Symm_Error_Flag) return symmetry_error();
  for (int j = 0; j < MS.NumOps; ++j) {
    CS::Read_Xsym(MS.SymopSymb[j], 1, MS.SymOp[j].Rot, MS.SymOp[j].Tr);
    if (CS::Symm_Error_Flag) return symmetry_error();
    for (int q = 0; q < MS.N_MSym; ++q) {
      CS::Read_Msymm(MS.MSymopSymb[j][q], MS.MSymOp[j][q].Rot, MS.MSymOp[j][q].Phas);
      if (CS::Symm_Error_Flag) return symmetry_error();
    }
  }
  return true;
}

// Appends the operators times the inversion (through the centre of spg when
// the group came from it and is centred off the origin).
void add_inverted_operators(Magnetic_Structure_Type& MS, const CS::Space_Group_Type& spg) {
  // Result j goes to NumOps + j, so the arrays need room for twice NumOps. NumOps itself is not
  // changed.
  for (int j = 0; j < MS.NumOps; ++j) {
    Sym_Oper_Type& inv = MS.SymOp[MS.NumOps + j];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) inv.Rot[r][c] = -MS.SymOp[j].Rot[r][c];
    Vec3 t{-MS.SymOp[j].Tr[0], -MS.SymOp[j].Tr[1], -MS.SymOp[j].Tr[2]};
    // For example, a translation of 0.25 with the centre at 0.25 gives -0.25 + 0.5 = 0.25.
    if (MS.Centred == 0)  // inversion through the centre: -x + 2c
      for (int c = 0; c < 3; ++c) t[c] += 2.0f * spg.Centre_Coord[c];
    inv.Tr = TELK_Math_General::Modulo_Lat(t);
    std::string sy;
    CS::Get_SymSymbI(inv.Rot, inv.Tr, sy);
    MS.SymopSymb[MS.NumOps + j] = sy.substr(0, std::min<std::size_t>(sy.size(), 40));
    for (int q = 0; q < MS.N_MSym; ++q) {
      MSym_Oper_Type mo = MS.MSymOp[j][q];
      // Without a magnetic centre the added operator takes the negated matrix and phase; otherwise
      // it shares those of its partner.
      if (MS.MCentred == 1) {
        for (auto& row : mo.Rot)
          for (int& x : row) x = -x;
        mo.Phas = -mo.Phas;
      }
      MS.MSymOp[MS.NumOps + j][q] = mo;
    }
  }
}

}  // namespace

namespace detail {

// Counts what size_records must allocate. For "symm", "msym", "msym", "symm", "msym" the result is
// nsym 2 and nmsym 2, because only the run directly after the first "symm" is measured. A line
// that is neither "msym" nor a comment ends that run.
Block_Counts count_block(const std::vector<std::string>& L, int N_Ini, int N_End) {
  Block_Counts c;
  bool counting = false;
  for (int i = N_Ini; i <= N_End; ++i) {
    const std::string t = normalised(L[i - 1]);
    if (is_comment(t)) continue;
    if (starts(t, "symm")) {
      ++c.nsym;
      counting = c.nsym == 1;  // room of every operator: the run after the first one
      continue;
    }
    if (counting && starts(t, "msym")) {
      ++c.nmsym;
    } else {
      counting = false;
    }
    if (starts(t, "matom")) ++c.natom;
  }
  return c;
}

void set_lattice_translations(Magnetic_Structure_Type& MS) {
  MS.Num_Lat = 1;
  MS.Latt_trans = {};
  const char lat = MS.Lattice.empty() ? 'P' : MS.Lattice[0];
  auto set_lat = [&](std::initializer_list<Vec3> v) {
    // Entry 0 stays the zero translation, so the listed vectors start at 1 and Num_Lat includes
    // the zero one: 2 for "I", 3 for "R", 4 for "F". Other letters leave it at 1.
    int j = 1;
    for (const Vec3& x : v) MS.Latt_trans[j++] = x;
    MS.Num_Lat = j;
  };
  switch (lat) {
    case 'A': set_lat({{0.0f, 0.5f, 0.5f}}); break;
    case 'B': set_lat({{0.5f, 0.0f, 0.5f}}); break;
    case 'C': set_lat({{0.5f, 0.5f, 0.0f}}); break;
    case 'I': set_lat({{0.5f, 0.5f, 0.5f}}); break;
    case 'R': set_lat({{2.0f / 3, 1.0f / 3, 1.0f / 3}, {1.0f / 3, 2.0f / 3, 2.0f / 3}}); break;
    case 'F': set_lat({{0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.0f}}); break;
    default: break;
  }
  // Eight operators with lattice "F" give 8 * 4 = 32, and 64 when Centred is 2.
  if (MS.Centred == 1) MS.Multip = MS.NumOps * MS.Num_Lat;
  else if (MS.Centred == 2) MS.Multip = 2 * MS.NumOps * MS.Num_Lat;
}

}  // namespace detail

// Errors are reported through Err_MagSym and its message, and most of them end the read at once,
// leaving the outputs partly filled. N_Ini and N_End return the lines of the block.
void Read_Magnetic_Structure_Block(const TELK_Structure_Files::Line_List_Type& Lines, int& N_Ini, int& N_End,
                                   Magnetic_Structure_Type& MS, TELK_Atoms::MAtom_List_Type& Atoms,
                                   Shubnikov_Group_Type* Shub, Magnetic_Domain_Set_Type* Domains,
                                   const TELK_Crystal_Metrics::Cell_Type* Cell) {
  const std::vector<std::string>& L = Lines.line;
  reset_outputs(MS, Atoms, Shub, Domains);
  if (!find_block(L, N_Ini, N_End)) return;
  Init_Magnetic_Structure(MS);
  const detail::Block_Counts counts = detail::count_block(L, N_Ini, N_End);
  Reader rd{L, N_End, MS, Atoms, Domains, Cell};
  rd.nmsym_room = counts.nmsym;
  size_records(counts, MS, Atoms, Domains);
  if (!keyword_pass(rd, L, N_Ini, N_End)) return;

  CS::Space_Group_Type spg;
  // Runs after the pass, since the field that sets Suscept may stand on any line of the block.
  const bool from_spg = Atoms.Suscept && operators_from_space_group(L, rd, spg);

  set_form_factor_indices(Atoms);
  // m is the count of the last operator and is applied to all of them, so every "symm" needs the
  // same number of "msym" lines.
  MS.N_MSym = rd.m;
  MS.NumOps = rd.o;
  if (!decode_operators(MS)) return;
  // Centred 0 counts only when the operators came from the space group, because only then does spg
  // hold the position of the centre.
  if (MS.Centred == 2 || (from_spg && MS.Centred == 0)) add_inverted_operators(MS, spg);
  // Multip is derived from NumOps and Centred, so both must have their final values by now.
  detail::set_lattice_translations(MS);
  // Asking for the group makes the "shubnikov" line compulsory: without it the error is set,
  // although the rest of the structure has been read.
  if (Shub) {
    if (rd.shub_read) *Shub = rd.shub;
    else fail(" Shubnikov Group has not been provided ");
  }
}

}  // namespace TELK_Magnetic_Symmetry
