// Reference tables of the two holohedries (m-3m and 6/mmm) and the symbols
// read from them: symmetry elements, Kovalev labels, moment forms, Seitz
// symbols and the symbols of magnetic operators.
#include <cmath>

#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sym_detail.h"

namespace TELK_Crystallographic_Symmetry {

// Turns rotation matrices and operator numbers into text through parallel tables. A matrix is
// looked up among 36 proper rotations, and the signed index found is converted to a table row,
// improper operators filling the second half of each table. Get_Seitz and Get_Seitz_Symbol skip
// that lookup and take a row number from the caller, each counting in the order of its own tables.
// The global Hexa flag selects the axes, except in SearchOp, DecodMatMag and the Shubnikov symbol.
// Failed lookups are reported through detail::set_error.
const std::array<std::string_view, 48> Cubic_Xyz_Table = {
    "( x, y, z)", "(-x,-y, z)", "(-x, y,-z)", "( x,-y,-z)",
    "( z, x, y)", "( z,-x,-y)", "(-z,-x, y)", "(-z, x,-y)",
    "( y, z, x)", "(-y, z,-x)", "( y,-z,-x)", "(-y,-z, x)",
    "( y, x,-z)", "(-y,-x,-z)", "( y,-x, z)", "(-y, x, z)",
    "( x, z,-y)", "(-x, z, y)", "(-x,-z,-y)", "( x,-z, y)",
    "( z, y,-x)", "( z,-y, x)", "(-z, y, x)", "(-z,-y,-x)",
    "(-x,-y,-z)", "( x, y,-z)", "( x,-y, z)", "(-x, y, z)",
    "(-z,-x,-y)", "(-z, x, y)", "( z, x,-y)", "( z,-x, y)",
    "(-y,-z,-x)", "( y,-z, x)", "(-y, z, x)", "( y, z,-x)",
    "(-y,-x, z)", "( y, x, z)", "(-y, x,-z)", "( y,-x,-z)",
    "(-x,-z, y)", "( x,-z,-y)", "( x, z, y)", "(-x, z,-y)",
    "(-z,-y, x)", "(-z, y,-x)", "( z,-y,-x)", "( z, y, x)",
};

// Rows 1 to 12 follow entries 25 to 36 of Rot_Ref_Table, and row n + 12 is row n with all signs
// changed. Get_Seitz cuts the text between the parentheses by position, so each row has to keep
// its 14 characters; the cubic rows likewise keep 10.
const std::array<std::string_view, 24> Hexa_Xyz_Table = {
    "( x  ,   y, z)", "(  -y, x-y, z)", "(-x+y,-x  , z)", "(-x  ,  -y, z)",
    "(   y,-x+y, z)", "( x-y, x  , z)", "(   y, x  ,-z)", "( x-y,  -y,-z)",
    "(-x  ,-x+y,-z)", "(  -y,-x  ,-z)", "(-x+y,   y,-z)", "( x  , x-y,-z)",
    "(-x  ,  -y,-z)", "(   y,-x+y,-z)", "( x-y, x  ,-z)", "( x  ,   y,-z)",
    "(  -y, x-y,-z)", "(-x+y,-x  ,-z)", "(  -y,-x  , z)", "(-x+y,   y, z)",
    "( x  , x-y, z)", "(   y, x  , z)", "( x-y,  -y, z)", "(-x  ,-x+y, z)",
};

// Same row order as Cubic_Xyz_Table: row 16 is (-y, x, z) there and 4+ about z here. The padding
// to 14 characters is passed on to the callers of Get_SymEl.
const std::array<std::string_view, 48> Cubic_SymEl_Table = {
    "  1           ", "  2 ( 0, 0, z)", "  2 ( 0, y, 0)", "  2 ( x, 0, 0)",
    " 3+ ( x, x, x)", " 3+ (-x, x,-x)", " 3+ ( x,-x,-x)", " 3+ (-x,-x, x)",
    " 3- ( x, x, x)", " 3- ( x,-x,-x)", " 3- (-x,-x, x)", " 3- (-x, x,-x)",
    "  2 ( x, x, 0)", "  2 ( x,-x, 0)", " 4- ( 0, 0, z)", " 4+ ( 0, 0, z)",
    " 4- ( x, 0, 0)", "  2 ( 0, y, y)", "  2 ( 0, y,-y)", " 4+ ( x, 0, 0)",
    " 4+ ( 0, y, 0)", "  2 ( x, 0, x)", " 4- ( 0, y, 0)", "  2 (-x, 0, x)",
    " -1           ", "  m ( x, y, 0)", "  m ( x, 0, z)", "  m ( 0, y, z)",
    "-3+ ( x, x, x)", "-3+ (-x, x,-x)", "-3+ ( x,-x,-x)", "-3+ (-x,-x, x)",
    "-3- ( x, x, x)", "-3- ( x,-x,-x)", "-3- (-x,-x, x)", "-3- (-x, x,-x)",
    "  m ( x,-x, z)", "  m ( x, x, z)", "-4- ( 0, 0, z)", "-4+ ( 0, 0, z)",
    "-4- ( x, 0, 0)", "  m ( x, y,-y)", "  m ( x, y, y)", "-4+ ( x, 0, 0)",
    "-4+ ( 0, y, 0)", "  m (-x, y, x)", "-4- ( 0, y, 0)", "  m ( x, y, x)",
};

const std::array<std::string_view, 24> Hexa_SymEl_Table = {
    "  1           ", " 3+ ( 0, 0, z)", " 3- ( 0, 0, z)", "  2 ( 0, 0, z)",
    " 6- ( 0, 0, z)", " 6+ ( 0, 0, z)", "  2 ( x, x, 0)", "  2 ( x, 0, 0)",
    "  2 ( 0, y, 0)", "  2 ( x,-x, 0)", "  2 ( x,2x, 0)", "  2 (2x, x, 0)",
    " -1           ", "-3+ ( 0, 0, z)", "-3- ( 0, 0, z)", "  m ( x, y, 0)",
    "-6- ( 0, 0, z)", "-6+ ( 0, 0, z)", "  m ( x,-x, z)", "  m ( x,2x, z)",
    "  m (2x, x, z)", "  m ( x, x, z)", "  m ( x, 0, z)", "  m ( 0, y, z)",
};

// Read with the index that also picks the element text, so a row moved here without its partner in
// Cubic_SymEl_Table would pair a label with the wrong operator.
const std::array<std::string_view, 48> Cubic_Kov_Table = {
    " h1", " h4", " h3", " h2", " h9", "h10", "h12", "h11",
    " h5", " h7", " h6", " h8", "h16", "h13", "h15", "h14",
    "h20", "h18", "h17", "h19", "h24", "h23", "h22", "h21",
    "h25", "h28", "h27", "h26", "h33", "h34", "h36", "h35",
    "h29", "h31", "h30", "h32", "h40", "h37", "h39", "h38",
    "h44", "h42", "h41", "h43", "h48", "h47", "h46", "h45",
};

const std::array<std::string_view, 24> Hexa_Kov_Table = {
    " h1", " h3", " h5", " h4", " h6", " h2", "h11", " h9",
    " h7", " h8", "h12", "h10", "h13", "h15", "h17", "h16",
    "h18", "h14", "h23", "h21", "h19", "h20", "h24", "h22",
};

// The rows of Cubic_Xyz_Table written for moment components, with the signs of the matrix itself:
// row 25, the inversion, changes all three signs. No determinant factor is included.
const std::array<std::string_view, 48> Cubic_Mag_Table = {
    "( Mx, My, Mz)      ", "(-Mx,-My, Mz)      ", "(-Mx, My,-Mz)      ",
    "( Mx,-My,-Mz)      ", "( Mz, Mx, My)      ", "( Mz,-Mx,-My)      ",
    "(-Mz,-Mx, My)      ", "(-Mz, Mx,-My)      ", "( My, Mz, Mx)      ",
    "(-My, Mz,-Mx)      ", "( My,-Mz,-Mx)      ", "(-My,-Mz, Mx)      ",
    "( My, Mx,-Mz)      ", "(-My,-Mx,-Mz)      ", "( My,-Mx, Mz)      ",
    "(-My, Mx, Mz)      ", "( Mx, Mz,-My)      ", "(-Mx, Mz, My)      ",
    "(-Mx,-Mz,-My)      ", "( Mx,-Mz, My)      ", "( Mz, My,-Mx)      ",
    "( Mz,-My, Mx)      ", "(-Mz, My, Mx)      ", "(-Mz,-My,-Mx)      ",
    "(-Mx,-My,-Mz)      ", "( Mx, My,-Mz)      ", "( Mx,-My, Mz)      ",
    "(-Mx, My, Mz)      ", "(-Mz,-Mx,-My)      ", "(-Mz, Mx, My)      ",
    "( Mz, Mx,-My)      ", "( Mz,-Mx, My)      ", "(-My,-Mz,-Mx)      ",
    "( My,-Mz, Mx)      ", "(-My, Mz, Mx)      ", "( My, Mz,-Mx)      ",
    "(-My,-Mx, Mz)      ", "( My, Mx, Mz)      ", "(-My, Mx,-Mz)      ",
    "( My,-Mx,-Mz)      ", "(-Mx,-Mz, My)      ", "( Mx,-Mz,-My)      ",
    "( Mx, Mz, My)      ", "(-Mx, Mz,-My)      ", "(-Mz,-My, Mx)      ",
    "(-Mz, My,-Mx)      ", "( Mz,-My,-Mx)      ", "( Mz, My, Mx)      ",
};

const std::array<std::string_view, 24> Hexa_Mag_Table = {
    "( Mx   ,    My, Mz)", "(   -My, Mx-My, Mz)", "(-Mx+My,-Mx   , Mz)",
    "(-Mx   ,   -My, Mz)", "(    My,-Mx+My, Mz)", "( Mx-My, Mx   , Mz)",
    "(    My, Mx   ,-Mz)", "( Mx-My,   -My,-Mz)", "(-Mx   ,-Mx+My,-Mz)",
    "(   -My,-Mx   ,-Mz)", "(-Mx+My,    My,-Mz)", "( Mx   , Mx-My,-Mz)",
    "(-Mx   ,   -My,-Mz)", "(    My,-Mx+My,-Mz)", "( Mx-My, Mx   ,-Mz)",
    "( Mx   ,    My,-Mz)", "(   -My, Mx-My,-Mz)", "(-Mx+My,-Mx   ,-Mz)",
    "(   -My,-Mx   , Mz)", "(-Mx+My,    My, Mz)", "( Mx   , Mx-My, Mz)",
    "(    My, Mx   , Mz)", "( Mx-My,   -My, Mz)", "(-Mx   ,-Mx+My, Mz)",
};

// Row by row the numbers of Cubic_Kov_Table without the h.
const std::array<std::string_view, 48> Cubic_Kov_Num = {
    " 1", " 4", " 3", " 2", " 9", "10", "12", "11", " 5", " 7", " 6", " 8",
    "16", "13", "15", "14", "20", "18", "17", "19", "24", "23", "22", "21",
    "25", "28", "27", "26", "33", "34", "36", "35", "29", "31", "30", "32",
    "40", "37", "39", "38", "44", "42", "41", "43", "48", "47", "46", "45",
};

const std::array<std::string_view, 24> Hexa_Kov_Num = {
    " 1", " 3", " 5", " 4", " 6", " 2", " 9", " 7", "11", "12", "10", " 8",
    "13", "15", "17", "16", "18", "14", "21", "19", "23", "24", "22", "20",
};

// This order differs from that of Cubic_Xyz_Table: 4z is row 14 here, while its triplet (-y, x, z)
// is row 16 there. A row number is therefore valid for one family of tables only. The second half
// still holds the improper partners, row n + 24 being row n combined with the inversion.
const std::array<std::string_view, 48> Cubic_Seitz_Table = {
    "1", "2x", "2y", "2z", "3xyz-1", "3xy-z",
    "3-xyz", "3x-yz", "3xyz", "3x-yz-1", "3xy-z-1", "3-xyz-1",
    "2-xy", "4z", "4z-1", "2xy", "2-yz", "2yz",
    "4x", "4x-1", "2-xz", "4y-1", "2xz", "4y",
    "-1", "mx", "my", "mz", "-3xyz-1", "-3xy-z",
    "-3-xyz", "-3x-yz", "-3xyz", "-3x-yz-1", "-3xy-z-1", "-3-xyz-1",
    "m-xy", "-4z", "-4z-1", "mxy", "m-yz", "myz",
    "-4x", "-4x-1", "m-xz", "-4y-1", "mxz", "-4y",
};

// Triplets belonging to the symbols of Cubic_Seitz_Table, row for row; the two tables have to be
// reordered together.
const std::array<std::string_view, 48> Cubic_Seitz_Xyz = {
    "x,y,z", "x,-y,-z", "-x,y,-z", "-x,-y,z", "y,z,x", "y,-z,-x",
    "-y,z,-x", "-y,-z,x", "z,x,y", "z,-x,-y", "-z,x,-y", "-z,-x,y",
    "-y,-x,-z", "-y,x,z", "y,-x,z", "y,x,-z", "-x,-z,-y", "-x,z,y",
    "x,-z,y", "x,z,-y", "-z,-y,-x", "-z,y,x", "z,-y,x", "z,y,-x",
    "-x,-y,-z", "-x,y,z", "x,-y,z", "x,y,-z", "-y,-z,-x", "-y,z,x",
    "y,-z,x", "y,z,-x", "-z,-x,-y", "-z,x,y", "z,-x,y", "z,x,-y",
    "y,x,z", "y,-x,-z", "-y,x,-z", "-y,-x,z", "x,z,y", "x,-z,-y",
    "-x,z,-y", "-x,-z,y", "z,y,x", "z,-y,-x", "-z,y,-x", "-z,-y,x",
};

// Also in an order of its own: 6z is row 2 here, but its triplet x-y,x,z is row 6 of
// Hexa_Xyz_Table. Improper partners lie 12 rows further on.
const std::array<std::string_view, 24> Hexa_Seitz_Table = {
    "1", "6z", "3z", "2z", "3z-1", "6z-1",
    "2x", "21", "2xy", "22", "2y", "23",
    "-1", "-6z", "-3z", "mz", "-3z-1", "-6z-1",
    "mx", "m1", "mxy", "m2", "my", "m3",
};

const std::array<std::string_view, 24> Hexa_Seitz_Xyz = {
    "x,y,z", "x-y,x,z", "-y,x-y,z", "-x,-y,z", "-x+y,-x,z", "y,-x+y,z",
    "x-y,-y,-z", "x,x-y,-z", "y,x,-z", "-x+y,y,-z", "-x,-x+y,-z", "-y,-x,-z",
    "-x,-y,-z", "-x+y,-x,-z", "y,-x+y,-z", "x,y,-z", "x-y,x,-z", "-y,x-y,-z",
    "-x+y,y,z", "-x,-x+y,z", "-y,-x,z", "x-y,-y,z", "x,x-y,z", "y,x,z",
};

// Proper rotations only, since search finds the improper ones by sign. Entries 1 to 24 are cubic
// and 25 to 36 hexagonal, in the row order of the two Xyz tables. Four matrices occur in both
// parts: 1 and 25, 2 and 28, 13 and 31, 14 and 34. The range searched thus decides which index
// they get.
const std::array<IMat3, 36> Rot_Ref_Table = {{
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
    {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
    {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
    {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
    {{{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}},
    {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},
    {{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}},
    {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
    {{{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}},
    {{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}},
    {{{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}},
    {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
    {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}},
    {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
    {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
    {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
    {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
    {{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}},
    {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
    {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
    {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}},
    {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
    {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}},
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}},
    {{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
    {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
    {{{0, 1, 0}, {-1, 1, 0}, {0, 0, 1}}},
    {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
    {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
    {{{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}},
    {{{-1, 0, 0}, {-1, 1, 0}, {0, 0, -1}}},
    {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}},
    {{{-1, 1, 0}, {0, 1, 0}, {0, 0, -1}}},
    {{{1, 0, 0}, {1, -1, 0}, {0, 0, -1}}},
}};

// Paired by position with Frac_Value_Table. Each text is three characters wide, so the fractions
// in a Seitz symbol line up.
const std::array<std::string_view, 16> Frac_Text_Table = {" 0 ", "1/2", "1/3", "2/3", "1/4", "3/4", "1/6", "5/6",
                                                          "1/8", "3/8", "5/8", "7/8", "1  ", "2  ", "3  ", "4  "};
const std::array<float, 16> Frac_Value_Table = {0.0f,        0.5f,        1.0f / 3.0f, 2.0f / 3.0f, 0.25f, 0.75f,
                                                1.0f / 6.0f, 5.0f / 6.0f, 0.125f,      0.375f,      0.625f, 0.875f,
                                                1.0f,        2.0f,        3.0f,        4.0f};

namespace {

constexpr std::string_view kSearchMsg = " Try to re-write your S.O. using a rotational part";

// Signed index of sim within entries lo..hi (from 1), 0 when not found.
int search(const IMat3& sim, int lo, int hi) {
  // Clamping keeps the table access in bounds for any range the caller passes; a range left empty
  // simply finds nothing.
  lo = std::max(lo, 1);
  hi = std::min(hi, 36);
  // All entries are tried as they stand before any is tried negated. Entries have determinant +1
  // and their negatives -1, so a matrix cannot match under both signs. The mirror (x, y, -z) is
  // the negative of entry 2 and returns -2 in the cubic range, but -28 in the hexagonal one.
  for (int s : {1, -1}) {
    for (int j = lo; j <= hi; ++j) {
      const IMat3& e = Rot_Ref_Table[static_cast<std::size_t>(j - 1)];
      bool same = true;
      for (int c = 0; c < 3 && same; ++c)
        for (int r = 0; r < 3 && same; ++r) same = sim[r][c] == s * e[r][c];
      if (same) return s * j;
    }
  }
  return 0;
}

void search_error(int lo, int hi) {
  std::string msg(kSearchMsg);
  // The two exact ranges used for one holohedry name their own group; any other range gets the
  // general wording.
  if (lo == 1 && hi == 24)
    msg += " identical to a S.O. of the space group P m -3 m";
  else if (lo == 25 && hi == 36)
    msg += " identical to a S.O. of the space group P 6/m m m";
  else
    msg += " identical to a S.O. of the space group P m -3 m or P 6/m m m";
  detail::set_error(msg);
}

// Text index (from 1) of a reference index in the cubic or hexagonal tables.
int cubic_index(int k) { return k > 0 ? k : 24 - k; }
// Maps 25..36 to rows 1..12 and -25..-36 to rows 13..24. The mirror found as -28 gives row 16, "m
// ( x, y, 0)". The cubic counterpart turns -2 into row 26, which has the same text.
int hexa_index(int k) { return k > 0 ? k - 24 : -k - 12; }

// Element text of a found index, or empty.
std::string element_text(int k) {
  if (k == 0) return {};
  // The index has to come from the range that belongs to the current Hexa setting. The bounds
  // checks do not sort out a mismatch: 30 with Hexa false would pass as cubic row 30.
  if (!Hexa) {
    const int i = cubic_index(k);
    return i >= 1 && i <= 48 ? std::string(Cubic_SymEl_Table[static_cast<std::size_t>(i - 1)]) : std::string();
  }
  const int i = hexa_index(k);
  return i >= 1 && i <= 24 ? std::string(Hexa_SymEl_Table[static_cast<std::size_t>(i - 1)]) : std::string();
}

std::string cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

std::string pack(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

}  // namespace

// The isl argument is read as well as written. With i2 < i1 a non-zero value is kept as a result
// already known, while zero goes on to an empty search and ends in the error. Otherwise isl
// becomes the signed index, negative for an improper operator, or 0 on failure.
void SearchOp(const IMat3& sim, int i1, int i2, int& isl) {
  Init_Err_Symm();
  if (i2 < i1 && isl != 0) return;
  isl = search(sim, i1, i2);
  if (isl == 0) search_error(i1, i2);
}

void Get_SymEl(const IMat3& sim, std::string& nam) {
  Init_Err_Symm();
  // Cleared before the search, so a failed lookup leaves an empty name beside the error.
  nam.clear();
  // Searching only the part that matches Hexa gives the shared matrices, such as the identity, an
  // index that element_text can convert.
  const int lo = Hexa ? 25 : 1, hi = Hexa ? 36 : 24;
  const int k = search(sim, lo, hi);
  if (k == 0) {
    search_error(lo, hi);
    return;
  }
  nam = element_text(k);
}

void Get_SymKov(const IMat3& sim, std::string& nam) {
  Init_Err_Symm();
  nam.clear();
  const int lo = Hexa ? 25 : 1, hi = Hexa ? 36 : 24;
  const int k = search(sim, lo, hi);
  if (k == 0) {
    search_error(lo, hi);
    return;
  }
  // A non-zero k from this range always converts to a valid row, so the table is indexed without a
  // further check. Cubic (-y, x, z) is entry 16 and yields " 4+ ( 0, 0, z) -> h14".
  const std::string_view kov = Hexa ? Hexa_Kov_Table[static_cast<std::size_t>(hexa_index(k) - 1)]
                                    : Cubic_Kov_Table[static_cast<std::size_t>(cubic_index(k) - 1)];
  nam = element_text(k) + " -> " + std::string(kov);
}

void DecodMatMag(const IMat3& sim, std::string& nam) {
  Init_Err_Symm();
  nam.clear();
  // Over the full range the lower index wins, so a matrix present in both parts takes its cubic
  // form: (y, x, -z) is found as 13, not 31, even when Hexa is set.
  const int k = search(sim, 1, 36);
  if (k == 0) {
    search_error(1, 36);
    return;
  }
  // rotations of the hexagonal holohedry alone take their hexagonal form
  // whatever the axes flag says
  if (std::abs(k) <= 24)
    nam = std::string(Cubic_Mag_Table[static_cast<std::size_t>(cubic_index(k) - 1)]);
  else
    nam = std::string(Hexa_Mag_Table[static_cast<std::size_t>(hexa_index(k) - 1)]);
}

// Here n counts from 1 in the Xyz tables. With cubic axes, n = 2 and t = (0.5, 0, -0.25) give
// "{-x,-y, z| 1/2  0 -1/4}". A number out of range clears the string and sets no error.
void Get_Seitz(int n, const Vec3& t, std::string& seitz) {
  if (n < 1 || n > (Hexa ? 24 : 48)) {
    seitz.clear();
    return;
  }
  std::string head = "{";
  if (Hexa)
    head += std::string(Hexa_Xyz_Table[static_cast<std::size_t>(n - 1)].substr(1, 12));
  else
    head += std::string(Cubic_Xyz_Table[static_cast<std::size_t>(n - 1)].substr(1, 8));
  head += "|";
  for (int j = 0; j < 3; ++j) {
    for (std::size_t m = 0; m < Frac_Value_Table.size(); ++m) {
      // Magnitudes are compared and the sign is written separately, so the table needs no negative
      // values. Its entries lie much further apart than 0.0002, hence at most one matches. A
      // component that matches none adds no text.
      if (std::fabs(Frac_Value_Table[m] - std::fabs(t[j])) < 0.0002f) {
        head += t[j] < 0.0f ? '-' : ' ';
        head += Frac_Text_Table[m];
        break;
      }
    }
  }
  head += "}";
  // characters after the closing brace stay as they were
  if (seitz.size() < head.size()) seitz.resize(head.size(), ' ');
  // Only the leading part is overwritten; pass an empty string to get the bare symbol.
  seitz.replace(0, head.size(), head);
}

// Here n follows the Seitz tables, not the numbering used by Get_Seitz. An itim of -1 adds a prime
// after the closing parenthesis; other values add nothing.
void Get_Seitz_Symbol(int n, int itim, const Vec3& t, std::string& seitz) {
  seitz.clear();
  if (n < 1 || n > (Hexa ? 24 : 48)) return;
  const std::string rot =
      detail::rtrim(Hexa ? Hexa_Seitz_Table[static_cast<std::size_t>(n - 1)] : Cubic_Seitz_Table[static_cast<std::size_t>(n - 1)]);
  std::string work;
  for (int j = 0; j < 3; ++j) {
    std::string f;
    TELK_String_Utilities::Get_Fraction_2Dig(t[j], f);
    work += text::strip(cut(f, 6)) + ",";
  }
  // The loop leaves a comma after each of the three components, so there is always a last one to
  // drop.
  work.pop_back();
  // Plus signs are blanked here and then removed by pack along with the other blanks, so "+1/2"
  // ends as "1/2".
  for (char& c : work)
    if (c == '+') c = ' ';
  seitz = pack("(" + rot + " | " + work + ")");
  if (itim == -1) seitz += "'";
}

// Here mat and tr act on positions and rot on the moment components. For the mirror x,y,-z with
// moment part -x,-y,z and no translation, the plain form is "(x,y,-z;-u,-v,w)" and the mcif form
// "x,y,-z -mx,-my,mz +1".
void Get_Shubnikov_Operator_Symbol(const IMat3& mat, const IMat3& rot, const Vec3& tr, std::string& shubnikov,
                                   bool mcif, int* invt) {
  std::string a, b;
  Get_SymSymbI(mat, tr, a);
  Get_SymSymbI(rot, Vec3{}, b);
  a = cut(a, 25);
  b = cut(b, 25);
  for (char& c : b) {
    if (c == 'x') c = 'u';
    else if (c == 'y') c = 'v';
    else if (c == 'z') c = 'w';
  }
  // Writes 0 for components left empty. The ends are filled before the middle, which leaves at
  // most one ",," to look for: "x,," becomes "x,,0" and then "x,0,0".
  for (std::string* s : {&a, &b}) {
    if (!s->empty() && (*s)[0] == ',') s->insert(0, "0");
    if (!s->empty() && detail::rtrim(*s).back() == ',') *s = detail::rtrim(*s) + "0";
    const std::size_t p = s->find(",,");
    if (p != std::string::npos) s->insert(p + 1, "0");
    *s = pack(*s);
  }
  // A moment is an axial vector, so without time reversal its matrix is the determinant times mat.
  // For the mirror x,y,-z the determinant is -1 and the expected rot is -x,-y,z. Any other rot is
  // reported as -1, without a test that it is the exact opposite.
  const int d = TELK_Math_3D::Determ_A_I(mat);
  bool same = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (rot[i][j] != d * mat[i][j]) same = false;
  const std::string trev = same ? "+1" : "-1";
  if (!mcif) {
    shubnikov = "(" + a + ";" + b + ")";
  } else {
    // Built as a new string because each letter grows to two characters; signs, digits and commas
    // are copied unchanged.
    std::string c;
    for (char ch : b) {
      if (ch == 'u') c += "mx";
      else if (ch == 'v') c += "my";
      else if (ch == 'w') c += "mz";
      else c += ch;
    }
    shubnikov = a + " " + cut(c, 25) + " " + trev;
  }
  // Optional output: a null pointer skips it. The value agrees with the sign written in the mcif
  // form and is set for both forms.
  if (invt) *invt = same ? 1 : -1;
}

}  // namespace TELK_Crystallographic_Symmetry
