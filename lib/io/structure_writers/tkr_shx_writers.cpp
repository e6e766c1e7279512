// Library input-file (.tkr) writers and the SHELX instruction template.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>
#include <exception>
#include <iostream>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/writers_detail.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "platform/os.h"

namespace writers_detail {

using TELK_Crystal_Metrics::Cell_Type;
using TELK_Crystallographic_Symmetry::Space_Group_Type;
namespace fio = fortran_io;

namespace {

namespace cs = TELK_Crystallographic_Symmetry;

// Operators in 24ths, sorted: equal keys are the same operator set.
std::vector<std::array<int, 12>> ops_key(const Space_Group_Type& g) {
  // Each key holds the nine rotation entries followed by the three translations.
  std::vector<std::array<int, 12>> k;
  const int n = std::min<int>(g.General_Multip, static_cast<int>(g.SymOp.size()));
  for (int i = 0; i < n; ++i) {
    std::array<int, 12> e{};
    const auto& op = g.SymOp[static_cast<std::size_t>(i)];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) e[static_cast<std::size_t>(3 * r + c)] = op.Rot[r][c];
    for (int r = 0; r < 3; ++r) {
      // Rounding to 24ths removes float noise and keeps halves, thirds, quarters and sixths exact.
      // The remainder keeps the sign in C++, so -1/4 gives -6 and is moved to 18, the same key as
      // 3/4.
      const long v = std::lround(24.0f * op.Tr[r]) % 24;
      e[static_cast<std::size_t>(9 + r)] = static_cast<int>(v < 0 ? v + 24 : v);
    }
    k.push_back(e);
  }
  // Sorting makes the comparison independent of operator order, and unique needs it because it
  // drops equal neighbours only.
  std::sort(k.begin(), k.end());
  k.erase(std::unique(k.begin(), k.end()), k.end());
  return k;
}

// The value as written, read back.
bool reads_back(const std::string& t, float v) {
  char* end = nullptr;
  const float r = std::strtof(t.c_str(), &end);
  // No character was consumed, so the text holds no number.
  if (end == t.c_str()) return false;
  // The relative tolerance is about two float steps. Near zero it can underflow to nothing, and
  // there the neighbouring float is still accepted.
  return std::fabs(r - v) <= 2.0f * std::numeric_limits<float>::epsilon() * std::fabs(v) ||
         std::nextafter(r, v) == v || r == v;
}

// The text of value_text in a field of w columns.
std::string std_field(float v, float s, std::size_t w) { return fixed(value_text(v, s, w - 1), w); }

}  // namespace

// Builds a group from the symbol and compares its operators with those held. A symbol is refused
// when it stands for another origin or setting, even if the group number agrees, because a reader
// would then rebuild different operators.
bool symbol_names_group(const Space_Group_Type& spg) {
  const std::string hm = strip(spg.HM_Symbol);
  if (hm.empty() || TELK_String_Utilities::L_Case(hm) == "unknown" || spg.General_Multip < 1) return false;
  // Set_SpaceGroup reports through these globals. They are saved and put back below, so a failed
  // trial does not look like an error of the caller's own work.
  const bool flag = cs::Symm_Error_Flag;
  const std::string text = cs::Symm_Error_Text;
  cs::Space_Group_Type g;
  cs::Set_SpaceGroup(hm, g);
  const bool same = !cs::Symm_Error_Flag && g.General_Multip == spg.General_Multip && ops_key(g) == ops_key(spg);
  cs::Symm_Error_Flag = flag;
  cs::Symm_Error_Text = text;
  return same;
}

namespace {

// A value with its s.u. in at most width columns: the engine's text, or,
// when that is wider, the value rounded to fewer decimals with the s.u.
// rounded to the same place (at least one unit), never a cut s.u.
std::string std_text(float v, float s, std::size_t width) {
  // The engine's text is taken in a wide field first, so that its real length can be measured
  // against width.
  std::string t;
  TELK_String_Utilities::SetNum_Std(v, s, t, 30);
  if (text::rtrim(t).size() <= width || !std::isfinite(v)) return t;
  const std::string body = strip(t);
  const std::size_t dot = body.find('.'), open = body.find('(');
  if (dot == std::string::npos || open == std::string::npos || open < dot) return t;
  // There are open - dot - 1 decimals, so the search starts with one fewer: 0.12346(12) has five
  // and the first try uses four.
  for (int d = static_cast<int>(open - dot) - 2; d >= 0; --d) {
    // The s.u. is expressed in units of the last decimal kept: 0.00012 at four decimals is 1.2 and
    // gives (1). The lower bound of 1 keeps a small s.u. from turning into (0), which would read
    // as exact.
    const long long su = std::max(1LL, std::llround(std::fabs(static_cast<double>(s)) * std::pow(10.0, d)));
    std::string val = strip(fio::write_F(v, 30, d));
    if (!val.empty() && val.back() == '.') val.pop_back();
    // A value without a minus sign gets a blank in its place, and that column counts towards the
    // width.
    const std::string c = (val.empty() || val[0] != '-' ? " " : "") + val + "(" + std::to_string(su) + ")";
    if (c.size() <= width) return c;
  }
  return t;
}

}  // namespace

// Gives the text of one number in exactly width columns. With an s.u. the precision follows from
// the s.u.; without one, decimals are added until the text returns the same float within the
// tolerance of reads_back.
std::string value_text(float v, float s, std::size_t width) {
  std::string t;
  if (std::fabs(s) >= 0.0000001f || !std::isfinite(v)) return fixed(fixed(std_text(v, s, width), 30), width);
  // the engine's digits of the magnitude, then more until the text reads back
  TELK_String_Utilities::SetNum_Std(std::fabs(v), 0.0f, t, 30);
  std::string body = strip(t);
  const std::size_t dot = body.find('.');
  const std::string sign = v < 0.0f ? "-" : " ";
  if (dot != std::string::npos && body.find_first_of("eE") == std::string::npos) {
    // One decimal is added per turn, up to ten. For 1/6, 0.166667 is off by about 3.3e-7 against a
    // tolerance of about 4e-8, while 0.1666667 is accepted. Text with an exponent does not enter
    // this loop.
    for (int d = static_cast<int>(body.size() - dot - 1); d <= 9 && !reads_back(body, std::fabs(v)); ++d) {
      const std::string more = strip(fio::write_F(std::fabs(v), 30, d + 1));
      // The sign column is counted too. When the next text would not fit, the longest one that did
      // is kept.
      if (sign.size() + more.size() > width) break;
      body = more;
    }
  }
  return fixed(sign + body, width);
}

void tkr_header(std::ostream& out, const Cell_Type& cell, const Space_Group_Type& spg,
                const std::optional<std::string>& title) {
  if (title) out << "TITLE " << text::rtrim(*title) << '\n';
  out << "!  Automatically generated TKR file (Write_TKR)\n";
  out << "!         a               b               c            alpha           beta            gamma\n";
  out << "Cell ";
  // std_field gives the number 15 of the 16 columns, which leaves a blank between neighbours.
  for (int i = 0; i < 3; ++i) out << std_field(cell.Cell_Len[i], cell.Len_Sigma[i], 16);
  for (int i = 0; i < 3; ++i) out << std_field(cell.Cell_Ang[i], cell.Ang_Sigma[i], 16);
  out << '\n';
  // The symbol is written only if it regenerates these operators; otherwise the operators
  // themselves go out as Symm lines, and a group with neither gets just a remark.
  if (symbol_names_group(spg)) {
    out << "!     Space Group # " << fio::write_I(spg.Spg_Num, 3) << '\n';
    out << "Spgr  " << fixed(spg.HM_Symbol, 20) << '\n';
  } else if (spg.General_Multip > 0 && !spg.SymopSymb.empty()) {
    // a group without a symbol is written by its operators
    out << (spg.Spg_Num > 0 ? "!     Space Group # " + fio::write_I(spg.Spg_Num, 3) + " given by its operators\n"
                            : std::string("!     Space group without a symbol: its operators\n"));
    // The multiplicity may exceed the number of operator texts held, so the smaller count limits
    // the loop.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(spg.General_Multip), spg.SymopSymb.size());
    for (std::size_t k = 0; k < n; ++k) out << "Symm  " << text::rtrim(spg.SymopSymb[k]) << '\n';
  } else {
    out << "!     No space group: none was given with this structure\n";
  }
}

void tkr_atoms(std::ostream& out, std::span<const TELK_Atoms::Atom_Type> atoms, const Cell_Type* cell) {
  const int nat = static_cast<int>(atoms.size());
  if (nat <= 0) {
    out << "!  No atoms ...\n";
    return;
  }
  // The label column follows the longest label, between 4 and 20 characters. The lower bound also
  // keeps n - 3 in the heading from wrapping round, as n is unsigned.
  std::size_t n = 4;
  for (int i = 0; i < nat; ++i) n = std::max(n, text::rtrim(atoms[static_cast<std::size_t>(i)].Label).size());
  n = std::min<std::size_t>(n, 20);
  const int L = static_cast<int>(n) + 1;
  out << "!     " << writers_detail::blanks(n - 3)
      << "Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    Charge    "
         "Info\n";
  for (int i = 0; i < nat; ++i) {
    const auto& at = atoms[static_cast<std::size_t>(i)];
    std::string line = "Atom   " + fio::write_A(text::rtrim(at.Label), L) + "  " + fixed(at.Chem_Symbol, 2) + "   ";
    for (int k = 0; k < 3; ++k) line += std_field(at.Coord[k], at.Coord_Sigma[k], 14);
    line += std_field(at.Biso, at.Biso_Sigma, 14);
    line += std_field(at.Occ, at.Occ_Sigma, 14);
    line += fio::write_F(at.Moment, 8, 2) + fio::write_F(at.Charge, 8, 2) + "   # " + fixed(at.Info, 40);
    out << line << '\n';
    // The tensor line follows its Atom line directly, and an atom that is not anisotropic ends
    // here.
    if (text::rtrim(at.Therm_Type) != "aniso") continue;
    const std::string utype = text::rtrim(at.Aniso_Type);
    if (utype != "beta" && utype != "u_ij") continue;
    const bool beta = utype == "beta";
    std::string l1 = beta ? "Beta   " : "U_ij  ";
    for (int k = 0; k < 6; ++k) l1 += std_field(at.Aniso[k], at.Aniso_Sigma[k], 14);
    out << l1 << '\n';
    // Conversion needs the cell metric, so without a cell the tensor is written in its own
    // convention alone.
    if (!cell) continue;
    const auto v = beta ? TELK_Crystal_Metrics::Convert_Betas_U(at.Aniso, *cell)
                        : TELK_Crystal_Metrics::Convert_U_Betas(at.Aniso, *cell);
    // Between beta and U each component is scaled by a factor of the cell, so the s.u.s can go
    // through the same conversion as the values.
    const auto s = beta ? TELK_Crystal_Metrics::Convert_Betas_U(at.Aniso_Sigma, *cell)
                        : TELK_Crystal_Metrics::Convert_U_Betas(at.Aniso_Sigma, *cell);
    // The leading ! makes the converted tensor a remark for people, so the atom is not given two
    // tensors.
    std::string l2 = beta ? "!U_ij  " : "!Beta  ";
    for (int k = 0; k < 6; ++k) l2 += std_field(v[k], s[k], 14);
    out << l2 << '\n';
  }
}

}  // namespace writers_detail

namespace TELK_Structure_Files {

namespace {

using TELK_Crystal_Metrics::Cell_Type;
using TELK_Crystallographic_Symmetry::Space_Group_Type;
using writers_detail::fixed;
namespace fio = fortran_io;

// SHELX reads its cards in free format: a number that fills its field is
// kept apart from the one before it.
void card_field(std::string& o, const std::string& f) {
  // An angle of 120.000 fills its seven columns: after " 90.000" it would run on as "
  // 90.000120.000" without this blank.
  if (!f.empty() && f[0] != ' ' && !o.empty() && o.back() != ' ') o += ' ';
  o += f;
}

int lattice_number(const std::string& letter) {
  // The position in this string plus one is the SHELX lattice number: P is 1, R is 3, C is 7. An
  // empty or unknown letter counts as P.
  static const std::string order = "PIRFABC";
  if (letter.empty()) return 1;
  const auto p = order.find(letter[0]);
  return p == std::string::npos ? 1 : static_cast<int>(p) + 1;
}

// A translation in 24ths, reduced into [0, 24).
std::array<int, 3> in_24ths(const TELK_Crystallographic_Symmetry::Vec3& t) {
  std::array<int, 3> k{};
  for (int i = 0; i < 3; ++i) {
    // -1/3 gives -8 and becomes 16, equal to 2/3, so translations that differ by whole cells
    // compare equal.
    const long v = std::lround(24.0f * t[i]) % 24;
    k[static_cast<std::size_t>(i)] = static_cast<int>(v < 0 ? v + 24 : v);
  }
  return k;
}

// Whether the group's centring translations are those SHELX gives the
// lattice number n (R: obverse, on hexagonal axes).
bool standard_centring(int n, const Space_Group_Type& g) {
  using T = std::array<int, 3>;
  // Row n - 1 belongs to lattice number n, in 24ths: 12 is 1/2, and {16, 8, 8} is (2/3, 1/3, 1/3).
  static const std::array<std::vector<T>, 7> table = {{{{0, 0, 0}},
                                                       {{0, 0, 0}, {12, 12, 12}},
                                                       {{0, 0, 0}, {16, 8, 8}, {8, 16, 16}},
                                                       {{0, 0, 0}, {0, 12, 12}, {12, 0, 12}, {12, 12, 0}},
                                                       {{0, 0, 0}, {0, 12, 12}},
                                                       {{0, 0, 0}, {12, 0, 12}},
                                                       {{0, 0, 0}, {12, 12, 0}}}};
  std::vector<T> have;
  const int nl = std::min<int>(std::max(g.Num_Lat, 1), static_cast<int>(g.Latt_trans.size()));
  for (int i = 0; i < nl; ++i) have.push_back(in_24ths(g.Latt_trans[static_cast<std::size_t>(i)]));
  // A group that lists no translations is treated as primitive.
  if (have.empty()) have.push_back({0, 0, 0});
  // Both lists are sorted before the comparison, so the order in which the group holds its
  // translations does not matter.
  std::sort(have.begin(), have.end());
  have.erase(std::unique(have.begin(), have.end()), have.end());
  std::vector<T> want = table[static_cast<std::size_t>(n - 1)];
  std::sort(want.begin(), want.end());
  return have == want;
}

}  // namespace

// Returns the unsigned lattice number and fills cards with the indexes in SymopSymb that need a
// SYMM card. The caller adds the sign for the centre.
int Shx_Symmetry_Cards(const Space_Group_Type& SpG, bool inversion_by_latt, std::vector<int>& cards) {
  cards.clear();
  int latt = lattice_number(SpG.Lattice_Letter);
  const bool own = standard_centring(latt, SpG);
  // With other centring translations than the letter implies, the lattice is declared primitive
  // and the centred copies of the operators are written as cards instead.
  if (!own) latt = 1;
  const int nlat = std::max(SpG.Num_Lat, 1);
  const int multip = std::min<int>(SpG.General_Multip, static_cast<int>(SpG.SymopSymb.size()));
  // The operators of each lattice point: the reduced ones, then (in a
  // centric group) the inverted ones.
  const int m = std::max(1, SpG.General_Multip / nlat);
  // This relies on operators stored in blocks of m per lattice point, the reduced ones first. With
  // multiplicity 8, two lattice points and Num_Ops 2, m is 4. When LATT supplies the inversion,
  // the cards are 1 for a standard centring and 1, 4, 5 otherwise.
  const int per_point = inversion_by_latt ? std::min(std::max(SpG.Num_Ops, 1), m) : m;
  for (int L = 0; L < (own ? 1 : nlat); ++L)
    for (int k = 0; k < per_point; ++k)
      if (const int i = L * m + k; i > 0 && i < multip) cards.push_back(i);
  return latt;
}

namespace {

// The first Natoms atoms of a list (no more than it holds).
std::span<const TELK_Atoms::Atom_Type> atom_span(const TELK_Atoms::Atom_List_Type& A) {
  // A negative count gives an empty span, and a count beyond the vector stops at its end.
  const auto n = static_cast<std::size_t>(std::clamp<int>(A.Natoms, 0, static_cast<int>(A.Atoms.size())));
  return std::span<const TELK_Atoms::Atom_Type>(A.Atoms).first(n);
}

}  // namespace

void Write_TKR(std::ostream& Lun, const Cell_Type& Cell, const Space_Group_Type& SpG,
               const TELK_Atoms::Atom_List_Type& A, const std::optional<std::string>& Title) {
  writers_detail::tkr_header(Lun, Cell, SpG, Title);
  writers_detail::tkr_atoms(Lun, atom_span(A), &Cell);
}

// Without a stream the atoms go to standard output; without a cell the converted tensor remarks
// are left out.
void Write_TKR_Atoms(const TELK_Atoms::Atom_List_Type& A, std::ostream* Lun, const Cell_Type* Cell) {
  writers_detail::tkr_atoms(Lun ? *Lun : std::cout, atom_span(A), Cell);
}

// Assembles the whole text in memory and hands it over in one call at the end. A failure returns
// false with Err_XtalFile and its message set.
bool Write_SHX_Template(const std::string& Filename, int Code, const std::string& Title, float Lambda, int Z,
                        const Cell_Type& Cell, const Space_Group_Type& SpG, const TELK_Atoms::Atom_List_Type& A) {
  const std::string file = text::rtrim(Filename);
  int sign = 1;
  if (SpG.Centred == 1) {
    // A negative LATT number tells SHELX that the structure has no centre of symmetry.
    sign = -1;
  } else if (SpG.Centred == 0) {
    // SHELX cannot describe a centre of symmetry away from the origin.
    Err_XtalFile = true;
    Err_XtalFile_Mess = (" ERROR: Origin not at -1 : " + file + " not written").substr(0, 150);
    return false;
  }
  std::string o;
  try {
    o += "TITL " + text::rtrim(Title) + "\n";
    o += "CELL ";
    card_field(o, fio::write_F(Lambda, 8, 5));
    for (int i = 0; i < 3; ++i) card_field(o, fio::write_F(Cell.Cell_Len[i], 9, 4));
    for (int i = 0; i < 3; ++i) card_field(o, fio::write_F(Cell.Cell_Ang[i], 7, 3));
    o += "\nZERR ";
    card_field(o, fio::write_I(Z, 3));
    o += "     ";
    for (int i = 0; i < 3; ++i) card_field(o, fio::write_F(Cell.Len_Sigma[i], 8, 4));
    for (int i = 0; i < 3; ++i) card_field(o, fio::write_F(Cell.Ang_Sigma[i], 7, 3));
    std::vector<int> cards;
    // For Centred == 2 the positive LATT number already implies the inversion, so the inverted
    // operators get no cards.
    const int latt = Shx_Symmetry_Cards(SpG, SpG.Centred == 2, cards);
    o += "\nLATT " + fio::write_I(sign * latt, 2) + "\n";
    for (int i : cards)
      o += "SYMM " + fixed(TELK_String_Utilities::U_Case(SpG.SymopSymb[static_cast<std::size_t>(i)]), 50) + "\n";
    o += "SFAC \nUNIT \n";
    switch (Code) {
      case 0:
        o += "PATT \n";
        break;
      case 1:
        o += "TREF \n";
        break;
      case 2: {
        o += "L.S. 10\nFVAR 1.0\nWGHT 0.2\nFMAP 2\n";
        const int nat = std::min<int>(A.Natoms, static_cast<int>(A.Atoms.size()));
        for (int i = 0; i < nat; ++i) {
          const auto& at = A.Atoms[static_cast<std::size_t>(i)];
          o += fixed(at.Label, 4) + fio::write_I(0, 3);
          for (int k = 0; k < 3; ++k) o += fio::write_F(at.Coord[k], 11, 5);
          // Adding 10 is the SHELX way to hold a parameter fixed: an occupancy of 0.5 is written
          // as 10.50000 and is not refined.
          o += fio::write_F(at.Occ + 10.0f, 11, 5) + "\n";
        }
        break;
      }
      default:
        break;
    }
    o += "HKLF 4\nEND \n";
  } catch (const std::exception&) {
    Err_XtalFile = true;
    Err_XtalFile_Mess = ("Error opening the file: " + file).substr(0, 150);
    return false;
  }
  // The target file is not touched before this call, so an earlier return leaves an existing file
  // as it was.
  if (!platform::replace_file(file, o)) {
    Err_XtalFile = true;
    Err_XtalFile_Mess = ("Error opening the file: " + file).substr(0, 150);
    return false;
  }
  return true;
}

}  // namespace TELK_Structure_Files
