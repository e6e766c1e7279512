// Printed reports of a space-group record and of its Wyckoff positions.
#include <algorithm>
#include <array>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sg_settings_detail.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

namespace fio = fortran_io;
namespace su = TELK_String_Utilities;

// Write_Wyckoff picks the letter by position in its order, so entry 0 is a, entry 1 is b. substr
// throws for a start beyond 26.
constexpr std::string_view kWyckoffLetters = "abcdefghijklmnopqrstuvwxyz";
// Caps both the list of centring vectors and the short list of operators.
constexpr int kMaxLines = 192;

std::string frac1(const Vec3& v) {
  std::string s;
  su::Frac_Trans_1Dig(v, s);
  return detail::rtrim(s);
}

// Two-per-line listing of the centring vectors 2..Num_Lat (labelled 1, 2, ...).
std::vector<std::string> vector_lines(const std::vector<Vec3>& vecs, int first, int last, std::string_view label,
                                      std::size_t max_lines) {
  // Each line starts as 100 blanks, into which two entries of 50 columns are laid.
  std::vector<std::string> lines(1, std::string(100, ' '));
  int j = 0;
  for (int l = first; l <= last; ++l) {
    // The printed number j counts from 1 whatever first is; the caller starts at index 1, so the
    // vector at index 0 is left out and vecs[1] is labelled 1.
    ++j;
    std::string half = std::string(label) + fio::write_I(j, 2) + "): " +
                       frac1(static_cast<std::size_t>(l) < vecs.size() ? vecs[static_cast<std::size_t>(l)] : Vec3{});
    // Odd entries go to the left half, even ones to the right half beginning at offset 50.
    detail::put_field(lines.back(), (j % 2 == 1) ? 0 : 50, half, 50);
    // A full line opens the next one at once, so an even number of entries leaves a blank line at
    // the end, unless the line limit was reached.
    if (j % 2 == 0) {
      if (lines.size() >= max_lines) break;
      lines.emplace_back(100, ' ');
    }
  }
  return lines;
}

}  // namespace

void Write_SpaceGroup(const Space_Group_Type& SpaceGroup, std::ostream* Unit, bool Full) {
  std::ostream& out = Unit ? *Unit : std::cout;
  const Space_Group_Type& g = SpaceGroup;
  auto tr = [](const std::string& s) { return detail::rtrim(s); };

  out << "\n\n        Information on Space Group: \n";
  out << "        --------------------------- \n\n";
  out << " =>   Number of Space group: " << fio::write_I(g.Spg_Num, 3) << '\n';
  out << " =>  Hermann-Mauguin Symbol: " << tr(g.HM_Symbol) << '\n';
  out << " =>             Hall Symbol: " << tr(g.Hall_Symbol) << '\n';
  // A text of one character or none is treated as not set, and its line is left out; the same test
  // guards the setting choice.
  if (tr(g.GHall_Symbol).size() > 1) out << " => Generalized Hall Symbol: " << tr(g.GHall_Symbol) << '\n';
  if (tr(g.Setting_Choice).size() > 1) out << " =>    Table Setting Choice: " << tr(g.Setting_Choice) << '\n';
  out << " =>            Setting Type: " << tr(g.Setting_Info) << '\n';
  out << " =>          Crystal System: " << tr(g.Crystal_Sys) << '\n';
  out << " =>              Laue Class: " << tr(g.Laue_Class) << '\n';
  out << " =>             Point Group: " << tr(g.Point_Group) << '\n';
  out << " =>         Bravais Lattice: " << tr(g.Lattice_Letter) << '\n';
  out << " =>          Lattice Symbol: " << tr(g.Lattice_Symbol) << '\n';
  out << " =>  Reduced Number of S.O.: " << fio::write_I(g.Num_Ops, 3) << '\n';
  out << " =>    General multiplicity: " << fio::write_I(g.General_Multip, 3) << '\n';
  out << " =>          Centrosymmetry: " << tr(g.Centre_Text) << '\n';
  out << " =>  Generators (exc. -1&L): " << fio::write_I(g.Num_Generators, 3) << '\n';
  static constexpr std::array<std::string_view, 3> kAxis = {" <= x <= ", " <= y <= ", " <= z <= "};
  for (int i = 0; i < 3; ++i) {
    // The 29 blanks match the width of the label, which keeps the y and z limits under those of x.
    out << (i == 0 ? std::string(" =>         Asymmetric unit: ") : std::string(29, ' '))
        << fio::write_F(g.Asym_Unit[i][0], 6, 3) << kAxis[i] << fio::write_F(g.Asym_Unit[i][1], 6, 3) << '\n';
  }
  if (g.Centred == 0) out << " =>               Centre at: " << frac1(g.Centre_Coord) << '\n';

  const bool zlat = !g.Lattice_Letter.empty() && g.Lattice_Letter[0] == 'Z';
  if (zlat || Full) {
    if (zlat)
      out << " => Non-conventional Centring vectors:" << fio::write_I(g.Num_Lat, 3) << '\n';
    else
      out << " => Centring vectors:" << fio::write_I(g.Num_Lat - 1, 3) << '\n';
    // This is the last valid index, bounded by the vectors really held. With Num_Lat 1 it is 0,
    // and vector_lines returns a single blank line.
    const int last = std::min<int>(g.Num_Lat, static_cast<int>(g.Latt_trans.size())) - 1;
    for (const std::string& l : vector_lines(g.Latt_trans, 1, last, " => Latt(", kMaxLines)) out << l << '\n';
  }

  // The short report takes the first Num_Ops symbols, so it relies on the reduced operators
  // standing at the front of the list.
  const int nsym = std::min<int>(Full ? g.General_Multip : g.Num_Ops, static_cast<int>(g.SymopSymb.size()));
  if (!Full) {
    out << "\n => List of S.O. without inversion and lattice centring translations\n";
    std::vector<std::string> lines(1, std::string(100, ' '));
    for (int i = 1; i <= nsym; ++i) {
      const std::string half = " => SYMM(" + fio::write_I(i, 3) + "): " + tr(g.SymopSymb[i - 1]);
      detail::put_field(lines.back(), (i % 2 == 1) ? 0 : 50, half, 50);
      if (i % 2 == 0) lines.emplace_back(100, ' ');
      // The limit is met just after a new line was opened, so the notice goes into that blank line
      // and no operator is overwritten. With 192 lines this happens after operator 382.
      if (static_cast<int>(lines.size()) == kMaxLines) {
        lines.back() = tr(lines.back()) + "   <= Maximum number of lines exhausted!";
        break;
      }
    }
    for (const std::string& l : lines) out << tr(l) << '\n';
    // The short report ends here, so Wyckoff positions are printed in the full one only.
    return;
  }

  out << "\n => List of all Symmetry Operators and Symmetry Symbols\n\n";
  for (int i = 1; i <= nsym; ++i) {
    IMat3 rot{};
    Vec3 t{};
    // Rotation and translation are read back from the printed text, not taken from SymOp, so that
    // the symbol describes exactly the triplet beside it.
    Read_Xsym(g.SymopSymb[i - 1], 1, rot, t);
    std::string symb;
    Symmetry_Symbol_Str(rot, t, symb);
    out << fio::format("(a,i3,a,a,t50,a,a)", {std::string(" => SYMM("), static_cast<long long>(i),
                                                 std::string("): "), tr(g.SymopSymb[i - 1]),
                                                 std::string("Symbol: "), tr(detail::fixed(symb, 100))})
        << '\n';
  }
  // Passing &out keeps the table on the stream chosen above, including the case where Unit is
  // null.
  if (g.Wyckoff_Block.Num_Orbits != 0) Write_Wyckoff(g.Wyckoff_Block, tr(g.HM_Symbol), &out);
}

void Write_Wyckoff(const Wyckoff_Block_Type& Wyckoff_Block, const std::string& Symbol, std::ostream* Unit,
                   bool Sorted) {
  const int n = std::min<int>(Wyckoff_Block.Num_Orbits, static_cast<int>(Wyckoff_Block.Orbits.size()));
  if (n <= 0) return;
  std::ostream& out = Unit ? *Unit : std::cout;
  std::vector<int> order(static_cast<std::size_t>(n));
  // Without sorting, the order is that of the record: 0, 1, 2 and so on.
  std::iota(order.begin(), order.end(), 0);
  if (Sorted) {
    // The letters follow the order of the library's index sort, ties included.
    std::vector<int> keys(static_cast<std::size_t>(n)), indx;
    // The sort key is the number of images of each position, not its Multiplicity field.
    for (int i = 0; i < n; ++i) keys[static_cast<std::size_t>(i)] = Wyckoff_Block.Orbits[static_cast<std::size_t>(i)].Num_Images;
    TELK_Math_General::Sort_I(keys, n, indx);
    // The index list from Sort_I counts from 1, hence the subtraction before it is used as a
    // subscript.
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = indx[static_cast<std::size_t>(i)] - 1;
  }

  out << "\n => Special Wyckoff Positions for " << detail::rtrim(Symbol) << '\n';
  out << " \n";
  out << "    Multp     Site        Representative Coordinates (centring translations excluded)\n";
  for (int k = 1; k <= n; ++k) {
    // Positions are printed from the last in order to the first: with n = 3 the rows are c, b, a.
    // Row and letter use the same n - k, so each letter stays with its position whichever way the
    // table runs.
    const Wyckoff_Orbit_Entry& e = Wyckoff_Block.Orbits[static_cast<std::size_t>(order[static_cast<std::size_t>(n - k)])];
    std::string mult = fio::write_I(e.Multiplicity, 3);
    std::string site = detail::fixed(kWyckoffLetters.substr(static_cast<std::size_t>(n - k), 1), 12);
    const int nim = std::min<int>(e.Num_Images, static_cast<int>(e.Images.size()));
    if (nim > 0) {
      // Three images fit on a row, rounded up: 4 images take 2 rows and 3 take 1.
      const int nl = (nim + 2) / 3;
      for (int m = 1; m <= nl; ++m) {
        std::array<std::string, 3> im;
        for (int q = 0; q < 3; ++q) {
          const std::size_t idx = static_cast<std::size_t>(3 * (m - 1) + q);
          // On the last row, cells beyond the end of Images become 40 blanks, which keeps every
          // row at three columns.
          im[static_cast<std::size_t>(q)] = detail::fixed(idx < e.Images.size() ? e.Images[idx] : "", 40);
        }
        out << fio::format("(a,a,t15,a,t30,a,t50,a,t70,a)",
                           {std::string("    "), mult, site, im[0], im[1], im[2]})
            << '\n';
        // Multiplicity and letter are blanked after the first row, so they appear once for each
        // position while later rows keep their alignment.
        mult = "   ";
        site = std::string(12, ' ');
      }
    }
    out << " \n";
  }
}

}  // namespace TELK_Crystallographic_Symmetry
