// Reflection conditions of a space group and the reflection reports.
#include <algorithm>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>

#include "lib/crystal/reflct_util/reflections_detail.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Reflections_Utilities {

// Finds the reflection conditions of a space group by trial and prints them, along with the
// asymmetric unit text and a reflection table. For a candidate condition it generates the
// reflections with free indices from -6 to 6 that the condition forbids, and reports it only if
// Hkl_AbsentI finds them all absent. Search_Extinctions_Iunit fills the shared Ref_Cond texts on
// first use and then runs the integral, glide plane and screw axis searches in that order;
// Search_Extinctions_File captures the same report as lines. A condition is known by its number
// from 1 to 58, its position in Ref_Cond.
std::array<std::string, 58> Ref_Cond;
// Read and set by Search_Extinctions_Iunit. The three search functions do not check it, so a
// direct call to one of them needs Init_Ref_Cond first, or the condition texts are still empty.
bool Ref_Cond_Loaded = false;

namespace {

// The order is fixed by the numbers used below: 1 to 6 are integral, 7 to 39 glide planes and 40
// to 58 screw axes. Inserting or moving an entry shifts the texts printed for the numbers after
// it.
const std::array<const char*, 58> Ref_Cond_Texts = {
    "(h k l)    h+k=2n : xy0 centred face (C)",
    "(h k l)    k+l=2n : 0yz centred face (A)",
    "(h k l)    h+l=2n : x0z centred face (B)",
    "(h k l)  h+k+l=2n : body centred (I)",
    "(h k l)  h,k,l same parity: all-face centred (F)",
    "(h k l) -h+k+l=3n : rhombohedrally centred (R)",
    "(  0  k  l)     k=2n : (100) glide plane with b/2 translation (b)",
    "(  0  k  l)     l=2n : (100) glide plane with c/2 translation (c)",
    "(  0  k  l)   k+l=2n : (100) glide plane with b/2 + c/2 translations (n)",
    "(  0  k  l)   k+l=4n : (100) glide plane with b/4 +- c/4 translations (d)",
    "(  h  0  l)     h=2n : (010) glide plane with a/2 translation (a)",
    "(  h  0  l)     l=2n : (010) glide plane with c/2 translation (c)",
    "(  h  0  l)   l+h=2n : (010) glide plane with c/2 + a/2 translations (n)",
    "(  h  0  l)   l+h=4n : (010) glide plane with c/4 +- a/4 translations (d)",
    "(  h  k  0)     h=2n : (001) glide plane with a/2 translation (a)",
    "(  h  k  0)     k=2n : (001) glide plane with b/2 translation (b)",
    "(  h  k  0)   h+k=2n : (001) glide plane with a/2 + b/2 translations (n)",
    "(  h  k  0)   h+k=4n : (001) glide plane with a/4 +- b/4 translations (d)",
    "(  h  -h   0 l) l=2n : (11-20) glide plane with c/2 translation (c)",
    "(  0   k  -k l) l=2n : (-2110) glide plane with c/2 translation (c)",
    "( -h   0   h l) l=2n : (1-210) glide plane with c/2 translation (c)",
    "(  h   h -2h l) l=2n : (1-100) glide plane with c/2 translation (c)",
    "(-2h   h   h l) l=2n : (01-10) glide plane with c/2 translation (c)",
    "(  h -2h   h l) l=2n : (-1010) glide plane with c/2 translation (c)",
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",
    "(  h  h  l)  2h+l=4n : (1-10) glide plane with a/4 +- b/4 +- c/4 translation (d)",
    "(  h -h  l)     l=2n : (110)  glide plane with c/2 translation (c,n)",
    "(  h -h  l)  2h+l=4n : (110)  glide plane with a/4 +- b/4 +- c/4 translation (d)",
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",
    "(  h  k  k)  2k+h=4n : (01-1) glide plane with +-a/4 + b/4 +- c/4 translation(d)",
    "(  h  k -k)     h=2n : (011)  glide plane with a/2 translation (a,n)",
    "(  h  k -k)  2k+h=4n : (011)  glide plane with +-a/4 + b/4 +- c/4 translation(d)",
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",
    "(  h  k  h)  2h+k=4n : (-101) glide plane with +-a/4 +- b/4 + c/4 translation(d)",
    "( -h  k  h)     k=2n : (101)  glide plane with b/2 translation (b,n)",
    "( -h  k  h)  2h+k=4n : (101)  glide plane with +-a/4 +- b/4 + c/4 translation(d)",
    "(h 0 0)      h=2n : screw axis // [100] with  a/2 translation (21)",
    "(h 0 0)      h=2n : screw axis // [100] with 2a/4 translation (42)",
    "(h 0 0)      h=4n : screw axis // [100] with  a/4 translation (41)",
    "(h 0 0)      h=4n : screw axis // [100] with 3a/4 translation (43)",
    "(0 k 0)      k=2n : screw axis // [010] with  b/2 translation (21)",
    "(0 k 0)      k=2n : screw axis // [010] with 2b/4 translation (42)",
    "(0 k 0)      k=4n : screw axis // [010] with  b/4 translation (41)",
    "(0 k 0)      k=4n : screw axis // [010] with 3b/4 translation (43)",
    "(0 0 l)      l=2n : screw axis // [00l] with  c/2 translation (21)",
    "(0 0 l)      l=2n : screw axis // [00l] with 2c/4 translation (42)",
    "(0 0 l)      l=4n : screw axis // [00l] with  c/4 translation (41)",
    "(0 0 l)      l=4n : screw axis // [00l] with 3c/4 translation (43)",
    "(0 0 0 l)    l=2n : screw axis // [00l] axis with 3c/6 translation (63)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with  c/3 translation (31)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/3 translation (32)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/6 translation (62)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 4c/6 translation (64)",
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with  c/6 translation (61)",
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)",
};

std::string pad(const std::string& s, std::size_t n) { return text::fit(s, n); }

// Pattern of a condition: the reflection of the free indices u, v and the
// property that makes it forbidden.  One free index leaves v at 0.
struct Pattern {
  // One or two. With two, v runs from -6 to 6 as u does; hkl is called only for pairs that
  // forbidden accepts.
  int nfree;
  std::function<IVec3(int, int)> hkl;
  std::function<bool(int, int)> forbidden;
};

// Comparing with 0 rather than 1 matters for negative indices: -3 % 2 is -1 in C++, which is still
// odd.
bool odd(int n) { return n % 2 != 0; }
bool notmul(int n, int m) { return n % m != 0; }

// One forbidden reflection that is not absent makes the condition fail. The test sees absences and
// not their cause: if centring removes all reflections with h+k odd, then (h 0 0) with h odd is
// absent too, and the 2(1) screw condition along h holds without such an axis.
bool holds(const Space_Group_Type& sg, const Pattern& p) {
  int generated = 0, absent = 0;
  // With one free index both limits are 0, so the inner loop runs once per u and gives 13
  // candidates; with two there are 13 x 13 = 169.
  const int vmax = p.nfree >= 2 ? 6 : 0, vmin = p.nfree >= 2 ? -6 : 0;
  for (int u = -6; u <= 6; ++u)
    for (int v = vmin; v <= vmax; ++v) {
      if (!p.forbidden(u, v)) continue;
      ++generated;
      if (Hkl_AbsentI(p.hkl(u, v), sg)) ++absent;
    }
  // Equal counts would also hold for a pattern that forbids nothing in the range, so a new pattern
  // must forbid at least one pair between -6 and 6.
  return absent == generated;
}

// Integral conditions run over the whole box.
bool holds_integral(const Space_Group_Type& sg, const std::function<bool(int, int, int)>& forbidden) {
  // Same counting as in holds, over 13 x 13 x 13 = 2197 triples.
  int generated = 0, absent = 0;
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = -6; l <= 6; ++l) {
        if (!forbidden(h, k, l)) continue;
        ++generated;
        if (Hkl_AbsentI(IVec3{h, k, l}, sg)) ++absent;
      }
  return absent == generated;
}

// Says which families of conditions are worth testing for a group. The combined tests are named
// after the initials of the systems they admit, so motc takes in all four flags and tc only
// tetragonal and cubic.
struct Gates {
  bool mono, ortho, tetra, cubic, hex, six;
  bool motc() const { return mono || ortho || tetra || cubic; }
  bool moc() const { return mono || ortho || cubic; }
  bool oc() const { return ortho || cubic; }
  bool tc() const { return tetra || cubic; }
};

Gates gates_of(const Space_Group_Type& sg) {
  const std::string cs = pad(sg.Crystal_Sys, 12);
  // Value initialisation sets all flags to false. A crystal system that matches none of the names
  // below, such as a triclinic one, keeps its four system flags false.
  Gates g{};
  g.mono = cs.compare(0, 10, "Monoclinic") == 0;
  g.tetra = cs.compare(0, 10, "Tetragonal") == 0;
  g.ortho = cs == "Orthorhombic";
  g.cubic = cs.compare(0, 5, "Cubic") == 0;
  // The empty test guards the index. The comparison is case sensitive, so only a lower-case h
  // counts.
  g.hex = !sg.Lattice_Symbol.empty() && sg.Lattice_Symbol[0] == 'h';
  // Comparing three characters lets both 6/m and 6/mmm through. It separates sixfold groups from
  // other groups on a hexagonal lattice, which matters for the screw axes 6(1) to 6(5).
  g.six = pad(sg.Laue_Class, 5).compare(0, 3, "6/m") == 0;
  return g;
}

// Puts one blank before the text, so a title that already starts with a blank is printed with two.
void free_line(std::ostream& os, const std::string& text) { os << ' ' << text << '\n'; }

// The underline length comes from the caller and is not measured from the title, so a changed
// title needs its number changed too. It must not be negative, since it is cast to an unsigned
// size.
void header(std::ostream& os, const std::string& title, int underline) {
  free_line(os, " ");
  free_line(os, title);
  free_line(os, std::string(static_cast<std::size_t>(underline), '-'));
  free_line(os, " ");
}

// n counts from 1 and is not range checked; it must lie between 1 and 58, as n - 1 indexes
// Ref_Cond directly.
void condition_line(std::ostream* os, int n) {
  if (!os) return;
  *os << "     #" << fortran_io::write_I(n, 2) << ": " << pad(Ref_Cond[static_cast<std::size_t>(n - 1)], 80) << '\n';
}

}  // namespace

// Can be called again at no risk of duplication: it overwrites all 58 entries and so restores
// texts changed through the public array.
void Init_Ref_Cond() {
  for (std::size_t i = 0; i < Ref_Cond.size(); ++i) Ref_Cond[i] = pad(Ref_Cond_Texts[i], 80);
}

void Integral_Conditions(const Space_Group_Type& SpaceGroup, std::ostream* Iunit) {
  if (!Iunit) return;
  header(*Iunit, " >>> Integral reflections conditions for centred lattices:", 58);
  // The order must follow entries 1 to 6 of the texts, because the number printed is the array
  // index plus one.
  const std::array<std::function<bool(int, int, int)>, 6> tests = {
      [](int h, int k, int) { return odd(h + k); },
      [](int, int k, int l) { return odd(k + l); },
      [](int h, int, int l) { return odd(h + l); },
      [](int h, int k, int l) { return odd(h + k + l); },
      [](int h, int k, int l) {
        // Forbidden means mixed parity, with zero counted as even: (1,1,2) is forbidden, (2,0,4)
        // and (1,1,1) are not. In an F lattice h+k odd is also mixed, so conditions 1, 2 and 3 are
        // reported along with 5, but not 4, because (1,1,1) is present.
        const bool e = !odd(h) && !odd(k) && !odd(l), o = odd(h) && odd(k) && odd(l);
        return !e && !o;
      },
      [](int h, int k, int l) { return notmul(-h + k + l, 3); }};
  bool found = false;
  for (int i = 0; i < 6; ++i)
    if (holds_integral(SpaceGroup, tests[static_cast<std::size_t>(i)])) {
      found = true;
      condition_line(Iunit, i + 1);
    }
  if (!found) free_line(*Iunit, "     =====>>> no general reflection condition");
}

void Glide_Planes_Conditions(const Space_Group_Type& SpaceGroup, std::ostream* Iunit) {
  if (!Iunit) return;
  header(*Iunit, " >>> Zonal reflections conditions for glide planes:", 51);
  // The flags are worked out once and stored in the rows below, so a row whose gate is false costs
  // no scan of reflections.
  const Gates g = gates_of(SpaceGroup);
  // Free indices (u, v) stand for the pattern's letters in order.
  auto p0kl = [](int k, int l) { return IVec3{0, k, l}; };
  auto ph0l = [](int h, int l) { return IVec3{h, 0, l}; };
  auto phk0 = [](int h, int k) { return IVec3{h, k, 0}; };
  auto first_odd = [](int u, int) { return odd(u); };
  auto second_odd = [](int, int v) { return odd(v); };
  auto sum_odd = [](int u, int v) { return odd(u + v); };
  // Stricter than sum_odd: a sum of 2 is forbidden here but allowed there. A group that meets the
  // 4n condition therefore meets the 2n one as well.
  auto sum_not4 = [](int u, int v) { return notmul(u + v, 4); };
  // For (h h l) with 2h+l=4n: (1,1,2) gives 4 and is allowed, (1,1,1) gives 3 and is forbidden.
  auto twou_v_not4 = [](int u, int v) { return notmul(2 * u + v, 4); };
  // Needed beside the previous test because in (h k k) the doubled index is the second free one: h
  // = 2, k = 1 gives 2 + 2 = 4 and is allowed.
  auto u_twov_not4 = [](int u, int v) { return notmul(u + 2 * v, 4); };
  auto phhl = [](int h, int l) { return IVec3{h, h, l}; };
  // Serves two settings: the hexagonal (h -h 0 l) of row 19 and the tetragonal or cubic (h -h l)
  // of rows 30 and 31.
  auto phmhl = [](int h, int l) { return IVec3{h, -h, l}; };
  auto phkk = [](int h, int k) { return IVec3{h, k, k}; };
  auto phkmk = [](int h, int k) { return IVec3{h, k, -k}; };
  auto phkh = [](int h, int k) { return IVec3{h, k, h}; };
  auto pmhkh = [](int h, int k) { return IVec3{-h, k, h}; };
  // Ties a condition number to the gate that admits it and the pattern that tests it.
  struct Row {
    int n;
    bool gate;
    Pattern p;
  };
  // Built on each call because the gates depend on the group. Rows 19 to 24 use four-index symbols
  // in their texts, but the patterns leave out the third index, which is -(h+k): (-2h h h l) is
  // tested as (-2h,h,l). Rows 25 to 27 have no gate and are tried for all groups.
  const std::vector<Row> rows = {
      {7, g.motc(), {2, p0kl, first_odd}},
      {8, g.motc(), {2, p0kl, second_odd}},
      {9, g.motc(), {2, p0kl, sum_odd}},
      {10, g.oc(), {2, p0kl, sum_not4}},
      {11, g.motc(), {2, ph0l, first_odd}},
      {12, g.motc(), {2, ph0l, second_odd}},
      {13, g.motc(), {2, ph0l, sum_odd}},
      {14, g.oc(), {2, ph0l, sum_not4}},
      {15, g.motc(), {2, phk0, first_odd}},
      {16, g.motc(), {2, phk0, second_odd}},
      {17, g.motc(), {2, phk0, sum_odd}},
      {18, g.oc(), {2, phk0, sum_not4}},
      {19, g.hex, {2, phmhl, second_odd}},
      {20, g.hex, {2, p0kl, second_odd}},
      {21, g.hex, {2, [](int h, int l) { return IVec3{-h, 0, l}; }, second_odd}},
      {22, g.hex, {2, phhl, second_odd}},
      {23, g.hex, {2, [](int h, int l) { return IVec3{-2 * h, h, l}; }, second_odd}},
      {24, g.hex, {2, [](int h, int l) { return IVec3{h, -2 * h, l}; }, second_odd}},
      {25, true, {2, phhl, second_odd}},
      {26, true, {2, phkk, first_odd}},
      {27, true, {2, phkh, second_odd}},
      {28, g.tc(), {2, phhl, second_odd}},
      {29, g.tc(), {2, phhl, twou_v_not4}},
      {30, g.tc(), {2, phmhl, second_odd}},
      {31, g.tc(), {2, phmhl, twou_v_not4}},
      {32, g.cubic, {2, phkk, first_odd}},
      {33, g.cubic, {2, phkk, u_twov_not4}},
      {34, g.cubic, {2, phkmk, first_odd}},
      {35, g.cubic, {2, phkmk, u_twov_not4}},
      {36, g.cubic, {2, phkh, second_odd}},
      {37, g.cubic, {2, phkh, twou_v_not4}},
      {38, g.cubic, {2, pmhkh, second_odd}},
      {39, g.cubic, {2, pmhkh, twou_v_not4}},
  };
  bool found = false;
  // Conditions are printed in row order, and several can be reported for one zone. If k+l=4n holds
  // for (0 k l) in an orthorhombic group, row 9 with k+l=2n is printed before row 10.
  for (const Row& r : rows)
    if (r.gate && holds(SpaceGroup, r.p)) {
      found = true;
      condition_line(Iunit, r.n);
    }
  if (!found) free_line(*Iunit, "     =====>>> no zonal reflection condition");
}

void Screw_Axis_Conditions(const Space_Group_Type& SpaceGroup, std::ostream* Iunit) {
  if (!Iunit) return;
  header(*Iunit, " >>> Serial reflections conditions for screw axes:", 51);
  const Gates g = gates_of(SpaceGroup);
  // The second argument is ignored, as holds keeps v at 0 for patterns with one free index.
  auto ph00 = [](int h, int) { return IVec3{h, 0, 0}; };
  auto p0k0 = [](int k, int) { return IVec3{0, k, 0}; };
  auto p00l = [](int l, int) { return IVec3{0, 0, l}; };
  auto is_odd = [](int u, int) { return odd(u); };
  auto not3 = [](int u, int) { return notmul(u, 3); };
  auto not4 = [](int u, int) { return notmul(u, 4); };
  auto not6 = [](int u, int) { return notmul(u, 6); };
  bool found = false;
  // Takes a list because axes such as 4(1) and 4(3) cause the same absences; the test cannot tell
  // them apart, so both are printed. It also sets found, which suppresses the closing message.
  auto write = [&](std::initializer_list<int> ns) {
    found = true;
    for (int n : ns) condition_line(Iunit, n);
  };
  if (g.motc() && holds(SpaceGroup, {1, ph00, is_odd})) write({40});
  if (g.cubic) {
    if (holds(SpaceGroup, {1, ph00, is_odd})) write({41});
    // Multiples of 4 are also even, so when this holds the two tests above hold as well, and a
    // cubic group gets conditions 40 to 43.
    if (holds(SpaceGroup, {1, ph00, not4})) write({42, 43});
  }
  if (g.motc() && holds(SpaceGroup, {1, p0k0, is_odd})) write({44});
  if (g.cubic) {
    if (holds(SpaceGroup, {1, p0k0, is_odd})) write({45});
    if (holds(SpaceGroup, {1, p0k0, not4})) write({46, 47});
  }
  // Tetragonal groups are left out here and get condition 49 from the same test below; cubic
  // groups pass both gates and get 48 and 49.
  if (g.moc() && holds(SpaceGroup, {1, p00l, is_odd})) write({48});
  if (g.tc()) {
    if (holds(SpaceGroup, {1, p00l, is_odd})) write({49});
    if (holds(SpaceGroup, {1, p00l, not4})) write({50, 51});
  }
  if (g.hex) {
    if (holds(SpaceGroup, {1, p00l, is_odd})) write({52});
    // On a hexagonal lattice l=3n fits 3(1) and 3(2); the axes 6(2) and 6(4) are added only when
    // the Laue class has a sixfold axis.
    if (holds(SpaceGroup, {1, p00l, not3})) {
      if (g.six)
        write({53, 54, 55, 56});
      else
        write({53, 54});
    }
    // If this holds, l odd and l not a multiple of 3 are absent too, so conditions 52 to 58 are
    // all printed.
    if (g.six && holds(SpaceGroup, {1, p00l, not6})) write({57, 58});
  }
  if (!found) free_line(*Iunit, "     =====>>> no serial reflection condition");
}

void Search_Extinctions_Iunit(const Space_Group_Type& SpaceGroup, std::ostream& Iunit) {
  // The texts must be in place before the searches run, because condition_line reads them from
  // Ref_Cond.
  if (!Ref_Cond_Loaded) {
    Init_Ref_Cond();
    Ref_Cond_Loaded = true;
  }
  Integral_Conditions(SpaceGroup, &Iunit);
  Glide_Planes_Conditions(SpaceGroup, &Iunit);
  Screw_Axis_Conditions(SpaceGroup, &Iunit);
}

// Fills Lines with the report, one line per entry, and sets Nlines to the number used. Blank lines
// of the report count as entries and are stored as empty strings. Once Lines is full the rest of
// the report is dropped.
void Search_Extinctions_File(const Space_Group_Type& SpaceGroup, int& Nlines, std::span<std::string> Lines,
                             int Line_Length) {
  Nlines = 0;
  // Removes earlier contents, so entries from Nlines onward are left empty.
  for (std::string& l : Lines) l.clear();
  std::ostringstream report;
  Search_Extinctions_Iunit(SpaceGroup, report);
  std::istringstream in(report.str());
  std::string line;
  // A negative Line_Length is taken as 0, which stores empty strings but still counts the lines.
  const std::size_t len = static_cast<std::size_t>(std::max(Line_Length, 0));
  while (std::getline(in, line) && Nlines < static_cast<int>(Lines.size())) {
    line = detail::rtrim(line);
    // The second trim removes blanks exposed by the cut: "ab cd" cut to 3 characters is "ab " and
    // is stored as "ab".
    Lines[static_cast<std::size_t>(Nlines)] = detail::rtrim(line.substr(0, std::min(len, line.size())));
    ++Nlines;
  }
}

// ---- Reports -------------------------------------------------------------------------

namespace {

// The three monoclinic texts differ by unique axis and are chosen by the setting letter; the table
// by Laue class can hold only the b form under 2/m.
const char* const Asu_Text_B = "hkl: k >=0, l >=0   hk0: h >=0";
const char* const Asu_Text_C = "hkl: k >=0, l >=0   h0l: h >=0";
const char* const Asu_Text_A = "hkl: h >=0, l >=0   0kl: l >=0";

struct Laue_Text {
  const char* laue;
  const char* text;
};

const std::array<Laue_Text, 12> Asu_Texts = {{
    {"-1", "hkl: l >=0    hk0: h >=0    0k0: k >=0"},
    {"2/m", Asu_Text_B},
    {"mmm", "hkl: h >=0, k >=0, l >=0"},
    {"4/m", "hkl: h >=0, l >=0 with k >=0 if h =0 and k >0 if h >0"},
    {"4/mmm", "hkl: h >=0, k >=0, l >=0 and h >=k"},
    {"-3", "hkl: h+k>0, l>0    hk0: h>0, k>=0"},
    {"-3m", "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0"},
    {"-31m", "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0"},
    {"6/m", "hkl: h > 0, k > 0, l >=0   and  0kl: k >=0, l >=0"},
    {"6/mmm", "hkl: h >=0, k >=0, l >=0 with h >=k"},
    {"m-3", "hkl: h > l, k > l, l >=0  and   hkk: k >=0, h >=k"},
    {"m-3m", "hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l"},
}};

const char* laue_text(const char* laue) {
  for (const Laue_Text& t : Asu_Texts)
    if (std::string(t.laue) == laue) return t.text;
  return "";
}

// Text chosen by group number (1 to 230); a blank text when none applies.
std::string text_by_number(const Space_Group_Type& sg) {
  // The limits repeat those of rule_by_number, so that the text describes the rule applied; a
  // change to one belongs in both.
  const int n = sg.Spg_Num;
  if (n <= 2) return laue_text("-1");
  if (n <= 15) {
    switch (detail::setting_axis(sg.Setting_Choice, true)) {
      case 'b': return Asu_Text_B;
      case 'c': return Asu_Text_C;
      case 'a': return Asu_Text_A;
      // Leaves the text field of the report blank when the setting names none of the three axes.
      default: return "";
    }
  }
  if (n <= 74) return laue_text("mmm");
  if (n <= 88) return laue_text("4/m");
  if (n <= 142) return laue_text("4/mmm");
  if (n <= 148) return laue_text("-3");
  if (n <= 167) {
    switch (n) {
      case 149: case 151: case 153: case 157: case 159: case 162: case 163:
        return laue_text("-31m");
      default:
        return laue_text("-3m");
    }
  }
  if (n <= 176) return laue_text("6/m");
  if (n <= 194) return laue_text("6/mmm");
  if (n <= 206) return laue_text("m-3");
  return laue_text("m-3m");
}

}  // namespace

void Write_Asu(const Space_Group_Type& SpaceGroup, std::ostream* Iunit) {
  // A null stream means standard output here, unlike the condition searches, which print nothing
  // without a stream.
  std::ostream& os = Iunit ? *Iunit : std::cout;
  const int n = SpaceGroup.Spg_Num;
  std::string text;
  if (n >= 1 && n <= 230) {
    text = text_by_number(SpaceGroup);
  } else if (n != 231) {
    // Both sides of the comparison are brought to five characters, so trailing blanks in the
    // stored class do not prevent a match. Number 231 skips this lookup and is printed with a
    // blank text.
    const std::string laue = pad(SpaceGroup.Laue_Class, 5);
    bool known = false;
    for (const Laue_Text& t : Asu_Texts)
      if (pad(t.laue, 5) == laue) {
        text = t.text;
        known = true;
        break;
      }
    if (!known) {
      // An unknown class is reported through the error state, and the function returns before
      // anything is written.
      detail::set_error(" SpaceGroup Laue Wrong");
      return;
    }
  }
  const std::string line = " [" + pad(SpaceGroup.Laue_Class, 5) + "]  " + pad(text, 110);
  os << " => Reciprocal Asymmetric Unit " << '\n' << "   " << line << '\n';
}

void Write_RefList_Info(const Reflection_List_Type& RefList, std::ostream* Iunit,
                        const std::optional<std::string>& Mode) {
  std::ostream& os = Iunit ? *Iunit : std::cout;
  // Only these two spellings select the neutron title; other values, or no Mode, give the X-ray
  // title. The two blank lines before the title appear only when a Mode was passed.
  if (Mode && (*Mode == "NUC" || *Mode == "nuc")) {
    os << "\n\n";
    os << "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)\n";
    os << "    " << std::string(51, '=') << '\n';
  } else {
    if (Mode) os << "\n\n";
    os << "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n";
    os << "    " << std::string(49, '=') << '\n';
  }
  // Starting from the opposite extremes lets the first reflection replace both limits. Starting
  // from 0 would report a maximum of 0 for a list whose h are all negative.
  IVec3 hmax{std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
  IVec3 hmin{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
  for (const Reflection_Type& r : RefList.Ref)
    for (int i = 0; i < 3; ++i) {
      hmax[i] = std::max(hmax[i], r.H[i]);
      hmin[i] = std::min(hmin[i], r.H[i]);
    }
  os << '\n' << "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta" << '\n' << '\n';
  // Keeps the loop inside the container when NRef is larger than the number of stored reflections.
  const int n = std::min<int>(RefList.NRef, static_cast<int>(RefList.Ref.size()));
  std::string row;
  for (int i = 0; i < n; ++i) {
    const Reflection_Type& r = RefList.Ref[static_cast<std::size_t>(i)];
    // The append calls add to the same buffer, so it must be emptied for each reflection.
    row.clear();
    for (int j = 0; j < 3; ++j) fortran_io::append_I(row, r.H[j], 4);
    fortran_io::append_I(row, r.Mult, 5);
    // Signed difference: Fobs 10.5 and Fc 12.0 give -1.5.
    const float delta = r.Fobs - r.Fc;
    for (float v : {r.S, r.Fobs, r.SFobs, r.Fc, delta}) fortran_io::append_F(row, v, 12, 5);
    os << row << '\n';
  }
  os << " \n \n";
  // Prints the count stored in the list, which can differ from the number of rows written above.
  os << " => Number of Reflections: " << fortran_io::write_I(RefList.NRef, 6) << '\n';
  os << " => H_max: " << fortran_io::write_I(hmax[0], 4) << "   " << " K_max: " << fortran_io::write_I(hmax[1], 4)
     << "   " << " L_max: " << fortran_io::write_I(hmax[2], 4) << '\n';
  os << " => H_min: " << fortran_io::write_I(hmin[0], 4) << "   " << " K_min: " << fortran_io::write_I(hmin[1], 4)
     << "   " << " L_min: " << fortran_io::write_I(hmin[2], 4) << '\n';
  os << " \n";
}

}  // namespace TELK_Reflections_Utilities
