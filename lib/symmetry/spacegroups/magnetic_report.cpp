// Printed reports of a magnetic space group and of one operator.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_settings_detail.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

namespace fio = fortran_io;
namespace su = TELK_String_Utilities;

// Prints a magnetic space group as labelled lines followed by its translations and operators, and
// prints a single operator as a table line. The group report takes its data from the record passed
// in and rebuilds the geometric symbols from the operator texts. The single operator report
// depends on the module flag Hexa, which must match the axes of the matrix because it selects both
// the search range and the text tables. Numbers and text are set in fixed widths to keep the
// columns aligned.
constexpr std::size_t kWorkLines = 24;

std::string frac1(const Vec3& v) {
  std::string s;
  su::Frac_Trans_1Dig(v, s);
  return detail::rtrim(s);
}

// Translations list[first..last] (0-based), labelled 1, 2, ..., two per
// 100-character line; the lines used are written whole.
void translation_block(std::ostream& out, const std::vector<Vec3>& list, int first, int last,
                       std::string_view label) {
  // Odd labels go to column 0 and even ones to column 50. A new blank line is opened as soon as a
  // pair is complete, so 3 vectors fill two lines, and 2 vectors give one filled line and one
  // blank line.
  std::vector<std::string> lines(1, std::string(100, ' '));
  int j = 0;
  for (int l = first; l <= last && l < static_cast<int>(list.size()); ++l) {
    ++j;
    const std::string half = std::string(label) + fio::write_I(j, 2) + "): " + frac1(list[static_cast<std::size_t>(l)]);
    detail::put_field(lines.back(), (j % 2 == 1) ? 0 : 50, half, 50);
    if (j % 2 == 0) {
      if (lines.size() >= kWorkLines) break;  // the work area holds 48 vectors
      lines.emplace_back(100, ' ');
    }
  }
  for (const std::string& l : lines) out << l << '\n';
}

}  // namespace

void Write_Magnetic_Space_Group(const TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type& SpG, std::ostream* Unit,
                                bool All_Ops) {
  // A null Unit sends the report to standard output.
  std::ostream& out = Unit ? *Unit : std::cout;
  auto tr = [](const std::string& s) { return detail::rtrim(s); };
  out << "\n\n        Information on Magnetic Space Group: \n";
  out << "        ------------------------------------ \n\n";
  out << " =>              Shubnikov Number: " << fio::write_I(SpG.Sh_number, 4) << '\n';
  out << " =>                    BNS Number: " << tr(SpG.BNS_num) << '\n';
  out << " =>                     OG Number: " << tr(SpG.OG_num) << '\n';
  out << " =>                    BNS Symbol: " << tr(SpG.BNS_symb) << '\n';
  out << " =>                     OG Symbol: " << tr(SpG.OG_symb) << '\n';
  out << " =>        Type of Magnetic group: " << fio::write_I(SpG.MagType, 3) << '\n';
  out << " =>           Parent group number: " << fio::write_I(SpG.Parent_num, 3) << '\n';
  out << " =>           Parent group Symbol: " << tr(SpG.Parent_spg) << '\n';
  out << " =>   Magnetic point group Symbol: " << tr(SpG.PG_symb) << '\n';
  out << " =>    Transformation from parent: " << tr(SpG.trn_from_parent) << '\n';
  out << " =>    Transformation to standard: " << tr(SpG.trn_to_standard) << '\n';
  out << " =>  Transformation from standard: " << tr(SpG.trn_from_standard) << '\n';
  out << " =>                Crystal system: " << detail::fixed(SpG.CrystalSys, 12) << '\n';
  out << " =>                  Lattice type: " << detail::fixed(SpG.Lat_type, 3) << '\n';
  out << " =>           Lattice type Symbol: " << detail::fixed(SpG.Lat_symb, 4) << '\n';
  // Num_Lat counts the null vector too, hence the 1 taken off; max keeps an unset count of 0 from
  // printing as -1.
  out << " =>    Number of centring vectors: " << fio::write_I(std::max(SpG.Num_Lat - 1, 0), 3) << '\n';
  out << " =>   Number of anti-translations: " << fio::write_I(SpG.Num_aLat, 3) << '\n';
  out << " => Number of reduced set of S.O.: " << fio::write_I(SpG.NumOps, 3) << '\n';
  out << " =>         General Multiplicitiy: " << fio::write_I(SpG.Multip, 3) << '\n';
  out << " =>                       Centred: " << fio::write_I(SpG.Centred, 3) << '\n';
  if (SpG.Centred == 1) out << " =>                     Centre at: " << frac1(SpG.Centre_coord) << '\n';
  out << " =>                Centrosymmetry: " << detail::fixed(SpG.Centre, 80) << '\n';
  // The generator count travels in the first spare count of the record.
  out << " =>        Generators (exc. -1&L): " << fio::write_I(SpG.Spare_count1, 3) << '\n';

  if (SpG.Num_Lat >= 2) {
    out << " => Centring vectors:" << fio::write_I(SpG.Num_Lat - 1, 3) << '\n';
    // The list starts at index 1 to pass over the null vector in entry 0. The anti-translations
    // below have no such entry and start at 0.
    translation_block(out, SpG.Latt_trans, 1, SpG.Num_Lat - 1, " => Latt(");
  }
  if (SpG.Num_aLat >= 1) {
    out << "\n => Anti-Centring vectors:" << fio::write_I(SpG.Num_aLat, 3) << '\n';
    translation_block(out, SpG.aLatt_trans, 0, SpG.Num_aLat - 1, " => aLatt(");
  }

  const int count = All_Ops ? SpG.Multip : SpG.NumOps;
  // The test is on the count and not on All_Ops: a group whose reduced set is already complete
  // gets the heading of the full list even when All_Ops is false.
  if (count == SpG.Multip)
    out << "\n => List of all Symmetry Operators and Symmetry Symbols\n\n";
  else
    out << "\n => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols\n\n";
  // The loop reads three arrays in step, so the shortest one limits it when the counts in the
  // record are larger than the arrays.
  const int n = std::min<int>({count, static_cast<int>(SpG.SymopSymb.size()), static_cast<int>(SpG.SymOp.size()),
                               static_cast<int>(SpG.MSymOp.size())});
  for (int i = 1; i <= n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    IMat3 rot{};
    Vec3 t{};
    // The geometric symbol is worked out from the operator's text, while the Shubnikov symbol
    // further down uses the matrices in SymOp and MSymOp. The two halves of a line agree only if
    // the record keeps text and matrices in step.
    Read_Xsym(SpG.SymopSymb[k], 1, rot, t);
    std::string symb;
    Symmetry_Symbol_Str(rot, t, symb);
    symb = detail::fixed(symb, 100);
    // A negative phase marks time reversal, shown by a prime after the first word of the symbol:
    // "2 0,0,z" becomes "2' 0,0,z". Leading blanks are removed first, as the prime would otherwise
    // land in front of the symbol.
    if (SpG.MSymOp[k].Phas < 0.0f) {
      const std::size_t b = symb.find_first_not_of(' ');
      symb = b == std::string::npos ? std::string() : symb.substr(b);
      const std::size_t p = symb.find(' ');
      if (p == std::string::npos)
        symb += "'";
      else
        symb.replace(p, 1, "' ");
      symb = detail::fixed(symb, 100);
    }
    std::string optext;
    Get_Shubnikov_Operator_Symbol(SpG.SymOp[k].Rot, SpG.MSymOp[k].Rot, SpG.SymOp[k].Tr, optext, true);
    optext = detail::fixed(optext, 80);
    // The prefix takes 9 + 3 + 3 = 15 columns, and t60 starts "Symbol: " at column 60, which
    // leaves 44 columns for the operator text.
    out << fio::format("(a,i3,2a,t60,2a)", {std::string(" => SYMM("), static_cast<long long>(i), std::string("): "),
                                             tr(optext), std::string("Symbol: "), tr(symb)})
        << '\n';
  }
}

void Write_Sym(std::ostream& Unit, int Indx, const IMat3& Sym, const Vec3& Tt, float Phas, bool Magnetic) {
  Init_Err_Symm();
  // Entries 1 to 24 hold the rotations for cubic axes and 25 to 36 those for hexagonal axes; a
  // negative k stands for the rotation combined with inversion.
  const int lo = Hexa ? 25 : 1, hi = Hexa ? 36 : 24;
  int k = 0;
  SearchOp(Sym, lo, hi, k);
  // text index in the holohedry's tables; 0 when the rotation was not found
  int n = 0;
  // Rotations come first in the text tables and their inverted partners after them. In hexagonal
  // axes 25 gives 1, 36 gives 12 and -25 gives 13, up to 24 for -36; in cubic axes -1 gives 25 and
  // -24 gives 48.
  if (k != 0) n = Hexa ? (k > 0 ? k - 24 : -k - 12) : (k > 0 ? k : 24 - k);
  const int ntab = Hexa ? 24 : 48;
  if (n < 1 || n > ntab) n = 0;
  auto entry = [&](const std::array<std::string_view, 48>& cub, const std::array<std::string_view, 24>& hex) {
    if (n == 0) return std::string();
    return std::string(Hexa ? hex[static_cast<std::size_t>(n - 1)] : cub[static_cast<std::size_t>(n - 1)]);
  };
  std::string xyz;
  Get_SymSymbI(Sym, Tt, xyz);
  xyz = detail::fixed(xyz, 35);
  std::string seitz(40, ' ');
  // For a rotation that was not found the Seitz field stays blank and the table fields are empty,
  // but the line is still written with its number and x,y,z text.
  if (n != 0) Get_Seitz(n, Tt, seitz);
  seitz = detail::fixed(seitz, 40);
  auto tr = [](const std::string& s) { return detail::rtrim(s); };
  Unit << fio::write_I(Indx, 4) << " :: " << tr(entry(Cubic_SymEl_Table, Hexa_SymEl_Table)) << " :: "
       << tr(entry(Cubic_Kov_Table, Hexa_Kov_Table)) << " :: " << tr(xyz) << " :: " << tr(seitz) << '\n';
  if (Magnetic) {
    const std::string mag = detail::fixed(entry(Cubic_Mag_Table, Hexa_Mag_Table), Hexa ? 19 : 13);
    Unit << "      (" << fio::write_I(Indx, 2) << "): " << mag << " MPhas: " << fio::write_F(Phas, 12, 4) << '\n';
  }
}

}  // namespace TELK_Crystallographic_Symmetry
