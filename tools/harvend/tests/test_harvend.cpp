// Routines of harvend's model that a run does not show on its own.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "tools/harvend/model/pdf_model.h"
#include "tools/harvend/refinement/pdf_fit_steps.h"
#include "tools/harvend/text/text_utilities.h"

namespace H = Harvend;

namespace {
// A folder of this test process's own: the tests run side by side.
std::string work_dir() {
  // The lambda runs on the first call and its result is kept, so the folder is created once. The
  // trailing slash lets tests append a file name directly.
  static const std::string dir = [] {
    const std::string d = ::testing::TempDir() + "harvend_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// A pattern of n points from r = 1 A in steps of 0.02 A, up to rmax.
void grid_from_one(H::PDF_Pattern& p, int n, float rmax) {
  // Allocation comes first because it gives R its length. Rmin, Dr and Rmax are set to agree with
  // the abscissae: 351 points end at 1 + 350 * 0.02 = 8, and 301 points end at 7.
  H::Allocate_PDF_Pattern(p, n);
  p.Rmin = 1.0f;
  p.Dr = 0.02f;
  p.Rmax = rmax;
  for (int i = 0; i < n; ++i) p.R[static_cast<std::size_t>(i)] = 1.0f + 0.02f * static_cast<float>(i);
}
}  // namespace

// With y = r/D the envelope is exp(-y) times the sum of c_k y^k / k!. At r = 5, y = 0.5 and the
// sum is 1 + 0.35 + 0.05 + 0.00104 = 1.40104; times 0.60653 that is the expected 0.84978. The
// derivative is taken with respect to D, and at r = 0 it vanishes because the envelope is 1 for
// any D.
TEST(Harvend, SizeEnvelopeIsThePoissonSumOfItsCoefficients) {
  // D 10, N 5: c = 1, 0.7, 0.4, 0.05.
  const float r[4] = {0.0f, 5.0f, 10.0f, 20.0f};
  float env[4], denv[4];
  H::Apply_Size_Envelope(r, 4, 10.0f, 5, env, denv);
  EXPECT_NEAR(env[0], 1.0f, 1e-6);
  EXPECT_NEAR(denv[0], 0.0f, 1e-6);
  EXPECT_NEAR(env[1], 0.84978f, 2e-5);
  EXPECT_NEAR(denv[1], 0.01501f, 2e-5);
  // At y = 1 the powers drop out and the factorials show: 0.2 is 0.4/2! and 0.05/6 is 0.05/3!.
  EXPECT_NEAR(env[2], std::exp(-1.0f) * (1.0f + 0.7f + 0.2f + 0.05f / 6.0f), 2e-6);
  EXPECT_NEAR(env[2], 0.70204f, 2e-5);
  EXPECT_NEAR(denv[2], 0.02882f, 2e-5);
  EXPECT_NEAR(env[3], 0.44210f, 2e-5);
  // N 3: exp(-y) (1 + y/2).
  H::Apply_Size_Envelope(r, 4, 10.0f, 3, env, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(env[i], std::exp(-r[i] / 10) * (1 + 0.5f * r[i] / 10), 1e-6) << i;
  // The N 3 call overwrote env and, with a null derivative pointer, gave no derivative. Both
  // arrays are filled again for N 5 before the comparison.
  H::Apply_Size_Envelope(r, 4, 10.0f, 5, env, denv);
  // The derivative against a central difference in D.
  float ep[4], em[4];
  H::Apply_Size_Envelope(r, 4, 10.01f, 5, ep, nullptr);
  H::Apply_Size_Envelope(r, 4, 9.99f, 5, em, nullptr);
  // The two sizes lie 0.02 apart, hence the divisor. Point 0 is left out because its envelope does
  // not depend on D. A rounding error of 1e-7 in an envelope grows to 5e-6 here, well inside the
  // tolerance.
  for (int i = 1; i < 4; ++i) EXPECT_NEAR(denv[i], (ep[i] - em[i]) / 0.02f, 2e-4) << i;
}

// Entries count symbols as they occur, species count different ones. "(CH3)2(C6H5)" lists C 2, H
// 6, C 6, H 5: four entries, two species. In "Ca(OH)2" the factor after the bracket reaches O and
// H but not Ca. "NACL" shows that each capital starts a symbol of its own, so upper-case element
// names are read as four letters.
TEST(Harvend, ChemicalFormulaParser) {
  struct Case {
    const char* text;
    int entries, species;
    std::vector<float> amounts;
  };
  const Case cases[] = {
      {"C6H12O6", 3, 3, {6, 12, 6}},      {"Ca(OH)2", 3, 3, {1, 2, 2}},
      {"(CH3)2(C6H5)", 4, 2, {2, 6, 6, 5}}, {"NACL", 4, 4, {1, 1, 1, 1}},
      {"H2.5O", 2, 2, {2.5f, 1}},          {"2(CH3)", 2, 2, {1, 3}},
      {"(A(B)2)3", 2, 2, {1, 6}},          {"", 0, 0, {}},
      {"C6 H12 O6", 5, 4, {6, 1, 12, 1, 6}}, {"(CH3) 2", 2, 2, {2, 6}},
      {"(CH3)2 C2", 2, 2, {2, 6}},
  };
  for (const auto& c : cases) {
    // The arrays have the length passed as the limit, 20. The counts start at -1 so that an output
    // the parser failed to set could not pass as the 0 expected for the empty formula.
    std::vector<std::string> sym(20);
    std::vector<float> amt(20);
    int n = -1, s = -1;
    H::Parse_Chemical_Formula(c.text, sym, amt, 20, &n, &s);
    EXPECT_EQ(n, c.entries) << c.text;
    EXPECT_EQ(s, c.species) << c.text;
    // The loop also stops at n, so a wrong entry count is reported by the check above without a
    // further run of misleading amount failures.
    for (std::size_t k = 0; k < c.amounts.size() && k < static_cast<std::size_t>(n); ++k)
      EXPECT_FLOAT_EQ(amt[k], c.amounts[k]) << c.text << " entry " << k;
  }
}

TEST(Harvend, TextRoutines) {
  // The routines edit their argument in place; taking the text by value gives each check a string
  // of its own and lets the result be compared in one expression.
  auto apply = [](void (*f)(std::string&), std::string t) {
    f(t);
    return t;
  };
  EXPECT_EQ(apply(H::Compact_Blanks, "  a  \t b"), "a b");
  // The literal is split after \x01 because a hex escape takes all hex digits that follow, and b
  // is one. The control character vanishes without leaving a blank, whereas the tab in the line
  // above counts as white space.
  EXPECT_EQ(apply(H::Compact_Blanks, "a\x01" "b  "), "ab");
  EXPECT_EQ(apply(H::Remove_Whitespace, " a b c "), "abc");
  EXPECT_EQ(apply(H::Remove_Whitespace, "\ta\x02" "b c"), "abc");
  EXPECT_EQ(apply(H::Keep_Letters, " a1-B_c "), "aBc");
  // A backslash goes and the character after it stays, so a doubled one leaves a single backslash
  // and a lone one at the end disappears. Leading blanks are removed too.
  EXPECT_EQ(apply(H::Remove_Backslashes, "  a\\,b\\\\c\\"), "a,b\\c");
  // A positive shift moves right, a negative one left. The length stays 6: what is pushed out is
  // lost, and a shift by the whole length leaves blanks.
  for (auto [n, out] : {std::pair{2, "  abcd"}, {-2, "cdef  "}, {6, "      "}, {0, "abcdef"}}) {
    std::string t = "abcdef";
    H::Shift_Text(t, n);
    EXPECT_EQ(t, out) << n;
  }
  std::string t = "abcdef";
  // The position counts from 1 and the trailing blanks of the inserted text are ignored. The
  // string keeps its six characters, so "ef" is pushed off the end.
  H::Insert_Text(t, "XY  ", 3);
  EXPECT_EQ(t, "abXYcd");
  t = "a bc bc";
  // The trailing blank of the search text is not part of the match: removing "bc" from "a bc bc"
  // leaves two blanks, where removing "bc " would have left one. Just the first occurrence goes.
  H::Delete_Substring(t, "bc ");
  EXPECT_EQ(t, "a  bc");
  t = "xaxbx";
  H::Delete_All_Substrings(t, "x");
  EXPECT_EQ(t, "ab");
  // A search text of blanks is trimmed to nothing and must leave the string alone.
  H::Delete_All_Substrings(t, "  ");
  EXPECT_EQ(t, "ab");
  EXPECT_EQ(H::Upper_Case_Unquoted("name 'abc' \"d\" e"), "NAME 'abc' \"d\" E");
  // An apostrophe without a partner opens a quotation that runs to the end of the text, so the
  // second "it" keeps its case.
  EXPECT_EQ(H::Upper_Case_Unquoted("it's it"), "IT's it");
  EXPECT_EQ(H::Lower_Case_Unquoted("GVARY 'Ab' X  "), "gvary 'Ab' x");
  EXPECT_TRUE(H::Is_Letter('z') && !H::Is_Letter('1') && H::Is_Decimal_Digit('7') && !H::Is_Decimal_Digit('a'));
  // Number readers: the value changes only with status 0.
  double d = -1;
  int st = -9;
  H::Text_Value_dp("1.0e", d, st);
  EXPECT_EQ(st, 3);
  EXPECT_EQ(d, -1);
  H::Text_Value_dp("1.5e3", d, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(d, 1500);
  // Reading stops at the first blank; the word after the number does no harm.
  H::Text_Value_dp("2.5 xyz", d, st);
  EXPECT_EQ(d, 2.5);
  H::Text_Value_dp("abc", d, st);
  EXPECT_NE(st, 0);
  EXPECT_EQ(d, 2.5);
  std::int32_t i4 = 0;
  // Text with a fraction is accepted for an integer and rounded half away from zero, so 2.5 gives
  // 3 and -2.5 gives -3.
  H::Text_Value_i4("2.5", i4, st);
  EXPECT_EQ(i4, 3);
  H::Text_Value_i4("-2.5", i4, st);
  EXPECT_EQ(i4, -3);
  // 3e9 is above 2147483647, the largest 32-bit value: status 15, and i4 keeps the -3 of the read
  // before. The 64-bit reader below takes the same text.
  H::Text_Value_i4("3e9", i4, st);
  EXPECT_EQ(st, 15);
  EXPECT_EQ(i4, -3);
  std::int64_t i8 = 0;
  H::Text_Value_i8("3e9", i8, st);
  EXPECT_EQ(i8, 3000000000LL);
  float f = 0;
  // 1e39 lies beyond the largest float, about 3.4e38, and gives the same overflow status as the
  // integer case.
  H::Text_Value_sp("1e39", f, st);
  EXPECT_EQ(st, 15);
  H::Text_Value_sp("0.25", f, st);
  EXPECT_EQ(f, 0.25f);
  // Writers and trailing zeros.
  for (auto [in, out] : {std::pair{"1.500", "1.5"}, {"2.000", "2.0"}, {"1.500E+02", "1.5E+02"}, {"000", "000"},
                         {"0.000", "0.0"}, {"1.25", "1.25"}}) {
    std::string z = in;
    H::Trim_Zeros(z);
    EXPECT_EQ(z, out) << in;
  }
  std::string w;
  // The format sets the rounding, but the result comes back without the blanks that would fill its
  // ten columns.
  H::Write_Value_dp(3.14159, w, "F10.4");
  EXPECT_EQ(w, "3.1416");
  H::Write_Value_i4(42, w, "I6");
  EXPECT_EQ(w, "42");
  std::ostringstream named;
  H::Write_Named_Value_sp(named, "Scale  ", 1.5f, "F10.4");
  H::Write_Named_Value_i8(named, "N", 100, "I8");
  EXPECT_EQ(named.str(), " Scale = 1.5\n N = 100\n");
  // Data lines without comments.
  std::istringstream data("\n! comment\n   \n  x = 1 ! comment\n");
  std::string line;
  H::Read_Data_Line(data, line, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(line, "x = 1");
  H::Read_Data_Line(data, line, st);
  EXPECT_NE(st, 0);
  // Brackets.
  std::ostringstream msg;
  int partner = -1;
  // Positions count from 1: in "f(a(b)c)" the brackets stand at 2, 4, 6 and 8. From an opening
  // bracket the search goes forward over the nested pair, from a closing one backward.
  H::Match_Delimiter("f(a(b)c)", 2, partner, msg);
  EXPECT_EQ(partner, 8);
  H::Match_Delimiter("f(a(b)c)", 6, partner, msg);
  EXPECT_EQ(partner, 4);
  // Reset so that the three failing calls can be seen to leave partner alone. The message check at
  // the end also proves that the two successful calls wrote nothing.
  partner = -1;
  H::Match_Delimiter("f(a(b)c)", 1, partner, msg);
  H::Match_Delimiter("f(a(b", 2, partner, msg);
  H::Match_Delimiter("(", 1, partner, msg);
  EXPECT_EQ(partner, -1);
  EXPECT_EQ(msg.str(), "f is not a valid delimiter\n( has no matching delimiter\n( has no matching delimiter\n");
  // Words.
  std::string text = "a , b";
  std::string before = "old";
  char sep = 0;
  // Blanks around the comma belong to one separation, and the comma, not the blank before it, is
  // reported as the separator.
  H::Split_First_Word(text, " ,", before, &sep);
  EXPECT_EQ(before, "a");
  EXPECT_EQ(sep, ',');
  EXPECT_EQ(text, "b");
  text = "a\\,b,c";
  // The escaped comma does not split, and its backslash stays in the word. Parse_Words differs:
  // further down it returns such a word without the backslash.
  H::Split_First_Word(text, ",", before);
  EXPECT_EQ(before, "a\\,b");
  EXPECT_EQ(text, "c");
  text = "   ";
  // Blank text holds no word, so before still has the result of the previous call.
  H::Split_First_Word(text, ",", before);
  EXPECT_EQ(before, "a\\,b");
  std::vector<std::string> words;
  int n = 0;
  // A delimiter at the very start yields an empty first word, while a closing one at the end of
  // "x\\,y,z," further down adds none.
  H::Parse_Words("(CH3)2", "()", words, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(words, (std::vector<std::string>{"", "CH3", "2"}));
  H::Parse_Words("(A(B)2)3", "()", words, n, 3);
  EXPECT_EQ(n, 5);  // every word counted, three kept
  EXPECT_EQ(words, (std::vector<std::string>{"", "A", "B"}));
  H::Parse_Words("x\\,y,z,", ",", words, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(words[0], "x,y");
}

// The code holds four fields of 10, 10, 20 and 14 bits, the first one lowest. For 5, 7, 3, 2 that
// is 5 + 7*2^10 + 3*2^20 + 2*2^40 = 0x20000301C05. A value too large for its field is cut to it
// and does not spill into the next: 1029 = 1024 + 5 packs as 5.
TEST(Harvend, PairCodesAndTimeUnits) {
  EXPECT_EQ(H::Pack_Pair_Code(5, 7, 3, 2), 0x20000301C05LL);
  EXPECT_EQ(H::Pack_Pair_Code(1029, 7, 3, 2), 0x20000301C05LL);
  // The largest value of every field at once: the round trip shows that neighbouring fields do not
  // overlap.
  const auto u = H::Unpack_Pair_Code(H::Pack_Pair_Code(1023, 17, 1048575, 16383));
  EXPECT_EQ(u, (std::array<int, 4>{1023, 17, 1048575, 16383}));
  // The list forms work element by element. In the second element 1029 wraps to 5 and 16384, one
  // more than 14 bits can hold, wraps to 0.
  const auto us = H::Unpack_Pair_Codes(H::Pack_Pair_Code({5, 1029}, {7, 1}, {3, 0}, {2, 16384}));
  ASSERT_EQ(us.size(), 2u);
  EXPECT_EQ(us[0], (std::array<int, 4>{5, 7, 3, 2}));
  EXPECT_EQ(us[1], (std::array<int, 4>{5, 1, 0, 0}));
  EXPECT_TRUE(H::Unpack_Pair_Codes({}).empty());
  float f = 0;
  std::string unit;
  // The change from seconds to minutes falls between 59.4 and 59.5, so a time that would round to
  // 60 is no longer given in seconds.
  H::Time_Unit(59.4f, f, unit);
  EXPECT_EQ(unit, " seconds");
  H::Time_Unit(59.5f, f, unit);
  EXPECT_EQ(unit, " minutes");
  H::Time_Unit(3600.5f, f, unit);
  EXPECT_EQ(unit.substr(0, 6), " hours");
}

// A size of zero or less prints a message and sets Npts but leaves the arrays of the earlier
// allocation in place. The second half derives the cell contents from occupancies times M: C has
// (1 + 1) * 4 = 8 atoms, O has 0.5 * 4 = 2.
TEST(Harvend, PatternArraysAndCompositionOfAnAtomList) {
  H::PDF_Pattern p;
  H::Allocate_PDF_Pattern(p, 3);
  p.R = {1, 2, 3};
  for (int n : {0, -3}) {
    ::testing::internal::CaptureStdout();
    H::Allocate_PDF_Pattern(p, n);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "     Attempt to allocate PDF_Pattern with 0-dimension \n");
    EXPECT_EQ(p.Npts, n);
    EXPECT_EQ(p.R, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(p.Gcalc.size(), 3u);
  }
  // C1, C2 (C, 1) and O1 (O, 0.5) with M = 4: 8 C and 2 O in a cell of 100 A^3.
  H::Atom_List_Type a;
  TELK_Atoms::Allocate_Atom_List(3, a);
  const char* sym[3] = {"C", "C", "O"};
  const float occ[3] = {1.0f, 1.0f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    a.Atoms[static_cast<std::size_t>(i)].Chem_Symbol = sym[i];
    a.Atoms[static_cast<std::size_t>(i)].Occ = occ[i];
  }
  EXPECT_EQ(H::Formula_From_Atoms(a, 4), "C8.000O2.000");
  float rho = -1.0f, mass = -1.0f, mc = 0.0f, mo = 0.0f;
  // The masses are taken from the library's table, so the expected density follows the table and
  // needs no copied constants.
  TELK_Scattering_Chemical_Tables::Get_Atomic_Mass("C", mc);
  TELK_Scattering_Chemical_Tables::Get_Atomic_Mass("O", mo);
  // The number density is 10 atoms in 100 A^3, or 0.1. The factor 1.66058 turns atomic mass units
  // per A^3 into g/cm^3.
  H::Densities_From_Atoms(a, 4, 100.0f, rho, mass);
  EXPECT_FLOAT_EQ(rho, 0.1f);
  EXPECT_NEAR(mass, 1.66058f * (8.0f * mc + 2.0f * mo) / 100.0f, 1e-5f);
  // An empty list must give an empty formula and overwrite both densities with 0, not leave the
  // values of the call before.
  TELK_Atoms::Allocate_Atom_List(0, a);
  EXPECT_EQ(H::Formula_From_Atoms(a, 4), "");
  H::Densities_From_Atoms(a, 4, 100.0f, rho, mass);
  EXPECT_EQ(rho, 0.0f);
  EXPECT_EQ(mass, 0.0f);
}

// Radiation 1 is neutrons and gives the Fermi length, which can be negative, as for H. Radiation 0
// is X-rays and gives the electron count, 17 for Cl.
TEST(Harvend, ScatteringPowerOfBothRadiations) {
  float b = 0.0f;
  TELK_Scattering_Chemical_Tables::Get_Fermi_Length("H", b);
  EXPECT_NEAR(b, -0.3739f, 1e-4);
  TELK_Scattering_Chemical_Tables::Get_Fermi_Length("C1", b);  // a digit after the letter is cut
  EXPECT_NEAR(b, H::Get_Scattering_Power(1, "C"), 1e-6);
  EXPECT_EQ(H::Get_Scattering_Power(0, "Cl"), 17.0f);
  EXPECT_EQ(H::Get_Scattering_Power(0, "Xq"), 0.0f);  // unknown: the reader names the atom
}

// One point is enough to pin the columns. The observed, sigma and calculated values differ from
// each other, so exchanged columns would show in the expected lines.
TEST(Harvend, ProfileAndCalculatedFileLayouts) {
  H::Run r;
  r.M.Phase.resize(1);
  r.M.Phase[0].Title = "ph";
  r.M.Phase[0].Pair_File = "x_pairs.lst";
  H::PDF_Pattern p;
  p.Pdf_File = "run1.gr";
  H::Allocate_PDF_Pattern(p, 1);
  p.R[0] = 1.23456f;
  p.Gobs[0] = -0.5f;
  p.Sigma[0] = 0.01f;
  p.Gcalc[0] = -0.49f;
  const std::string dir = work_dir();
  H::Write_Prf_File(r, p, dir + "layout");
  H::Write_Gcalc_File(p, dir + "layout_cmp_gr.dat");
  // Headings come before the data in both files, so the last line read is the single data point.
  auto last_line = [](const std::string& f) {
    std::ifstream in(f);
    std::string l, last;
    while (std::getline(in, l)) last = l;
    return last;
  };
  // r in F10.5 from column 3, its last digit replaced by the G fields from column 12.
  EXPECT_EQ(last_line(dir + "layout.prf"), "     1.2345   -0.500000    0.010000   -0.490000");
  EXPECT_EQ(last_line(dir + "layout_cmp_gr.dat"), "       1.234    -0.490000     0.010000");
}

namespace {
// Reads text as the input file code.tkr in the test's temporary folder.
bool read_text(H::Run& r, const std::string& code, const std::string& text, std::ostringstream& console) {
  const std::string path = work_dir() + code;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read back.
  std::ofstream(path + ".tkr") << text;
  // The run keeps a pointer to the caller's console stream, so that stream has to stay alive for
  // as long as the run may write.
  r.Out = &console;
  return H::Read_Pdf_Tkr_File(r, path, "TKR");
}
// Two atoms on special positions: the occupancy 0.02083333 is 4/192, the site multiplicity over
// the 192 general positions of F m -3 m, which makes four atoms of each kind in the cell. The
// caller puts the PHASE_ line in front.
const char* const Rock_Phase =
    "CELL 5.6393 5.6393 5.6393 90 90 90\n"
    "SPGR F m -3 m\n"
    "ATOM Na1 Na 0 0 0 1.2 0.02083333\n"
    "ATOM Cl1 Cl 0.5 0.5 0.5 0.9 0.02083333\n";
}  // namespace

// Reads two patterns and two phases in one file. Weights and fractions are made to sum to one:
// pattern 1 has no number and counts as 1 against 3.0, giving 0.25 and 0.75, and the phase numbers
// 1 and 3 give the same shares.
TEST(Harvend, InputFileBlocksAndNormalisation) {
  H::Run r;
  std::ostringstream console;
  const std::string text = std::string("PATTERN_1\n   TITLE  My sample\npdf_range 0.5 0.02 30\nRADIATION neutrons\n") +
                           "PATTERN_2 3.0\nPDF_RANGE 0.5 0.02\nQMAX 25\nJOBTYPE xray\n" +
                           "PHASE_1 1.0\n" + Rock_Phase + "SUPCEL 1 1 1 Y\n" + "PHASE_2 3.0\nTITLE second\n" + Rock_Phase +
                           "YKVX_CMD box 0 1 0 1 0 1\n";
  std::string more;  // fifteen more: the 16th takes the place of the 15th
  // With the box command these make sixteen commands for fifteen places. Index 13 keeps cmd14,
  // while cmd15 at index 14 is replaced by cmd16.
  for (int k = 2; k <= 16; ++k) more += "YKVX_CMD cmd" + std::to_string(k) + "\n";
  ASSERT_TRUE(read_text(r, "blocks", text + more, console)) << console.str();
  const auto& m = r.M;
  ASSERT_EQ(m.N_Patt, 2);
  ASSERT_EQ(m.N_Phases, 2);
  EXPECT_EQ(m.Pattern[0].Title, "My sample");
  EXPECT_EQ(m.Pattern[0].Job_Type, 1);
  EXPECT_EQ(m.Pattern[1].Job_Type, 0);
  EXPECT_FLOAT_EQ(m.Pattern[0].Rmax, 30.0f);
  // (30 - 0.5) / 0.02 + 1 = 1476 points, both ends included.
  EXPECT_EQ(m.Pattern[0].Npts, 1476);
  EXPECT_FLOAT_EQ(m.Pattern[1].Rmin, 0.1f);  // two numbers: the defaults
  EXPECT_EQ(m.Pattern[1].Npts, 1991);
  EXPECT_TRUE(m.Pattern[1].Use_Qmax);
  EXPECT_FLOAT_EQ(m.Pattern[0].Weight, 0.25f);
  EXPECT_FLOAT_EQ(m.Pattern[1].Weight, 0.75f);
  EXPECT_FLOAT_EQ(m.Phase[0].Xfract, 0.25f);
  EXPECT_FLOAT_EQ(m.Phase[1].Xfract, 0.75f);
  EXPECT_EQ(m.Phase[1].Title, "second");
  EXPECT_EQ(m.N_Ykvx_Cmd, 15);
  EXPECT_EQ(m.Ykvx_Cmd[13], "cmd14");
  EXPECT_EQ(m.Ykvx_Cmd[14], "cmd16");
  // The super-cell listing: label and code left-adjusted in their fields.
  EXPECT_NE(r.Lun.str().find("\n    Atom Na1_001_000000      Na        0.000000"), std::string::npos) << r.Lun.str();
  // Two different atoms form three kinds of pair: Na-Na, Na-Cl and Cl-Cl.
  EXPECT_EQ(m.Phase[0].N_Pairs, 3);
  EXPECT_EQ(m.Phase[0].Formula, "Na4.000Cl4.000");
  // Four atoms of each kind in 5.6393^3.
  EXPECT_NEAR(m.Phase[0].Num_Dens, 8.0 / (5.6393 * 5.6393 * 5.6393), 1e-6);
  EXPECT_EQ(m.A_Sup[0].Natoms, 8);
}

// A word that is not a whole number, or no word at all, leaves the count at 1 and does not make
// the reading fail; 2.5 is not cut to 2.
TEST(Harvend, GlobalIterationsReadAsAnInteger) {
  for (auto [word, n] : {std::pair{"3", 3}, {"2.5", 1}, {"x", 1}, {"", 1}}) {
    H::Run r;
    std::ostringstream console;
    ASSERT_TRUE(read_text(r, "iter", std::string("PATTERN_1\nGLOBAL_ITERATIONS ") + word + "\nPHASE_1 1\n" + Rock_Phase, console));
    EXPECT_EQ(r.M.Global_Iterations, n) << word;
  }
}

// Each text breaks one rule and is otherwise a complete file, so the message can come from that
// rule alone. In the last one CHEM_FORM names three species while the atoms have two. The message
// is read from the library's global Err_XtalFile_Mess, not from the console.
TEST(Harvend, InputFileFailures) {
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {std::string("RADIATION electrons\nPHASE_1 1\n") + Rock_Phase, "Unknown radiation type: electron"},
      {std::string("PATTERN_1 0\nPHASE_1 1\n") + Rock_Phase, "The pattern weights (numbers after PATTERN_n) sum to zero"},
      {std::string("PHASE_1 1\nCHEM_FORM NaClO\n") + Rock_Phase, "discrepancy in the number of different chemical species"},
  };
  for (const auto& c : cases) {
    H::Run r;
    std::ostringstream console;
    EXPECT_FALSE(read_text(r, "fail", c.text, console)) << c.message;
    EXPECT_NE(TELK_Structure_Files::Err_XtalFile_Mess.find(c.message), std::string::npos)
        << TELK_Structure_Files::Err_XtalFile_Mess;
  }
}

namespace {
// Rock salt on r 1-8 A with its G(r) as the observed data: scale, damping
// and the correlation term set to the given values, noise of sigma s.
void rock_salt_data(H::Run& r, float scale, float qdamp, float delta2, float s) {
  std::ostringstream console;
  const std::string text = std::string("PATTERN_1\nPDF_RANGE 1.0 0.02 8.0\nRADIATION neutrons\nPHASE_1 1.0\n") + Rock_Phase;
  ASSERT_TRUE(read_text(r, "fit", text, console)) << console.str();
  // The pair weights are set after the file is read and before G(r) is calculated; the other tests
  // that fill a model by hand keep to the same order.
  H::Set_Pair_Weights(r.M);
  H::PDF_Pattern& p = r.M.Pattern[0];
  const int n = 351;
  grid_from_one(p, n, 8.0f);
  r.M.Patt_Active.assign(1, true);
  p.Scalef = scale;
  p.Qdamp = qdamp;
  r.M.Phase[0].Delta2 = delta2;
  r.M.Phase[0].Rcut = 0.0f;
  r.M.Phase[0].Sratio = 1.0f;
  // G(r) is calculated from the true parameter values first; the noise is then added to it. A test
  // that wants a shifted start changes the model after this helper returns, so that Gobs still
  // belongs to the true values.
  H::Calculate_Gr(r.M, {}, nullptr);
  unsigned seed = 12345u;
  auto gauss = [&seed] {  // Box-Muller on a fixed linear congruential sequence
    seed = seed * 1103515245u + 12345u;
    // The top 24 bits of the seed are used. Adding 1 and dividing by 2^24 + 1 keeps u1 above 0 and
    // below 1, so the logarithm is finite. The unsigned product wraps modulo 2^32 by the
    // language's rules, which gives the same noise on every run.
    const double u1 = (static_cast<double>(seed >> 8) + 1.0) / 16777217.0;
    seed = seed * 1103515245u + 12345u;
    const double u2 = static_cast<double>(seed >> 8) / 16777216.0;
    return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2));
  };
  for (int i = 0; i < n; ++i) {
    const std::size_t e = static_cast<std::size_t>(i);
    p.Gobs[e] = p.Gcalc[e] + s * gauss();
    p.Sigma[e] = s;
  }
}
}  // namespace

// The analytic derivatives are compared with (G(v+h) - G(v-h)) / 2h, one parameter at a time. The
// error allowed is relative to the largest derivative in the column, because near a zero crossing
// a relative error at single points would mean nothing.
TEST(Harvend, JacobianColumnsAgainstCentralDifferences) {
  H::Run r;
  rock_salt_data(r, 0.9f, 0.03f, 1.2f, 0.01f);
  const std::vector<H::Fit_Parameter> params{
      {H::Fit_Kind::Scale, 0, 0}, {H::Fit_Kind::Fraction, 0, 0}, {H::Fit_Kind::Qdamp, 0, 0}, {H::Fit_Kind::Delta2, 0, 0}};
  std::vector<std::vector<float>> jac;
  H::Calculate_Gr(r.M, params, &jac);
  ASSERT_EQ(jac.size(), params.size());
  // These pointers must stand in the order of params, since the loop uses one index for both.
  float* values[] = {&r.M.Pattern[0].Scalef, &r.M.Phase[0].Xfract, &r.M.Pattern[0].Qdamp, &r.M.Phase[0].Delta2};
  for (std::size_t j = 0; j < params.size(); ++j) {
    // The only phase takes the whole fraction: its fraction has no column.
    if (params[j].Kind == H::Fit_Kind::Fraction) {
      for (float v : jac[j]) EXPECT_EQ(v, 0.0f);
      continue;
    }
    // The step is one per cent of the value, for the scale 0.009. It would be zero for a parameter
    // of value zero, so the data are made with non-zero values for those moved here.
    const float v0 = *values[j], h = 1e-2f * std::fabs(v0);
    *values[j] = v0 + h;
    H::Calculate_Gr(r.M, {}, nullptr);
    const auto plus = r.M.Pattern[0].Gcalc;
    *values[j] = v0 - h;
    H::Calculate_Gr(r.M, {}, nullptr);
    const auto minus = r.M.Pattern[0].Gcalc;
    *values[j] = v0;
    float big = 0.0f, worst = 0.0f;
    for (std::size_t i = 0; i < plus.size(); ++i) {
      const float d = (plus[i] - minus[i]) / (2.0f * h);
      big = std::max(big, std::fabs(d));
      worst = std::max(worst, std::fabs(d - jac[j][i]));
    }
    EXPECT_GT(big, 0.0f) << H::Fit_Parameter_Name(params[j]);
    EXPECT_LT(worst, 2e-3f * big) << H::Fit_Parameter_Name(params[j]);
  }
}

// The iteration lines: plain, with both restraint kinds, with one of them.
TEST(Harvend, IterationLinesOfTheFit) {
  // The strings are compared whole, trailing blanks included. The plain pair of lines differs in
  // its first four characters, blanks on screen and " => " in the listing. With both restraint
  // sums the screen line has one blank less before the iteration number than the listed one.
  const struct {
    bool files, dist, angle;
    const char* screen;
    const char* listed;
  } cases[] = {
      {false, false, false, "    Iteration:   7  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):   12.500  Chi2=  1.500    ",
       " => Iteration:   7  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):   12.500  Chi2=  1.500    "},
      {true, true, true,
       "    Iteration:  7  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):  12.500  Chi2=  1.500      Rest_dist: 0.2500      Rest_ang:  3.000    ",
       "    Iteration:   7  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):  12.500  Chi2=  1.500      Rest_dist: 0.2500      Rest_ang:  3.000    "},
      {true, true, false, "    Iteration:   7  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):  12.500  Chi2=  1.500      Rest_dist: 0.2500    ",
       "    Iteration:   7  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):  12.500  Chi2=  1.500      Rest_dist: 0.2500    "},
      {true, false, true, "    Iteration:   7  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):  12.500  Chi2=  1.500      Rest_ang:  3.000    ",
       "    Iteration:   7  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):  12.500  Chi2=  1.500      Rest_ang:  3.000    "},
  };
  for (const auto& c : cases) {
    std::string screen, listed;
    // The same numbers go into every case, so the flags alone decide whether the distance sum 0.25
    // and the angle sum 3.0 appear.
    H::detail::Iteration_Lines(c.files, c.dist, c.angle, 7, 12.5f, 1.5f, 0.25f, 3.0f, screen, listed);
    EXPECT_EQ(screen, c.screen) << c.files << c.dist << c.angle;
    EXPECT_EQ(listed, c.listed) << c.files << c.dist << c.angle;
  }
}

// The data are made with known values, the model is moved away from them and the fit has to
// return. Since the noise has the sigma given to the points, Chi2 should be close to 1, and each
// parameter should lie within three of its own deviations.
TEST(Harvend, NoisyGrOfAShiftedModelRefinesBack) {
  H::Run r;
  const float scale = 0.9f, qdamp = 0.03f, delta2 = 1.2f;
  rock_salt_data(r, scale, qdamp, delta2, 0.01f);
  r.M.Pattern[0].Scalef = 1.05f;
  r.M.Pattern[0].Qdamp = 0.015f;
  r.M.Phase[0].Delta2 = 0.6f;
  const std::vector<H::Fit_Parameter> params{{H::Fit_Kind::Scale, 0, 0}, {H::Fit_Kind::Qdamp, 0, 0}, {H::Fit_Kind::Delta2, 0, 0}};
  float chi2 = 0.0f;
  std::string info;
  std::ostringstream lun;
  ASSERT_TRUE(H::Refine_Gr(r.M, params, {}, chi2, info, nullptr, nullptr, &lun)) << info;
  const auto& p = r.M.Pattern[0];
  const auto& ph = r.M.Phase[0];
  EXPECT_NEAR(chi2, 1.0f, 0.25f) << info;
  // Checked first because the deviations serve as tolerances below; a zero would turn those checks
  // into a demand for exact equality.
  EXPECT_GT(p.Scalef_Std, 0.0f);
  EXPECT_NEAR(p.Scalef, scale, 3.0f * p.Scalef_Std);
  EXPECT_NEAR(p.Qdamp, qdamp, 3.0f * p.Qdamp_Std);
  EXPECT_NEAR(ph.Delta2, delta2, 3.0f * ph.Delta2_Std);
  EXPECT_NE(lun.str().find("Scalef_01"), std::string::npos) << lun.str();
}

// A negative start of Qdamp is taken by its absolute value, and the fit
// comes back to the damping of the data; the only phase keeps the whole
// fraction however it was given.
TEST(Harvend, QdampIsRefinedAsAnAbsoluteValue) {
  H::Run r;
  rock_salt_data(r, 0.9f, 0.03f, 1.2f, 0.01f);
  r.M.Pattern[0].Qdamp = -0.015f;
  // With a single phase the fraction is not free. The fit has to set it back to exactly 1,
  // otherwise the scale would settle at 0.9/0.8 instead of 0.9.
  r.M.Phase[0].Xfract = 0.8f;
  const std::vector<H::Fit_Parameter> params{{H::Fit_Kind::Scale, 0, 0}, {H::Fit_Kind::Qdamp, 0, 0}};
  float chi2 = 0.0f;
  std::string info;
  ASSERT_TRUE(H::Refine_Gr(r.M, params, {}, chi2, info)) << info;
  const auto& p = r.M.Pattern[0];
  EXPECT_GT(p.Qdamp, 0.0f);
  EXPECT_NEAR(p.Qdamp, 0.03f, 3.0f * p.Qdamp_Std + 1e-4f);
  EXPECT_NEAR(p.Scalef, 0.9f, 3.0f * p.Scalef_Std + 1e-4f);
  EXPECT_EQ(r.M.Phase[0].Xfract, 1.0f);
}

// The pattern's weight multiplies its residuals: noise of sigma gives Chi2
// near the square of the weight.
TEST(Harvend, PatternWeightMultipliesItsResiduals) {
  H::Run r;
  rock_salt_data(r, 0.9f, 0.03f, 1.2f, 0.01f);
  // Set after reading, because the reader makes the weights sum to one and a single pattern would
  // get 1. Residuals halved by the weight give a Chi2 of 0.5 * 0.5 = 0.25.
  r.M.Pattern[0].Weight = 0.5f;
  float chi2 = 0.0f;
  std::string info;
  ASSERT_TRUE(H::Refine_Gr(r.M, {{H::Fit_Kind::Scale, 0, 0}}, {}, chi2, info)) << info;
  EXPECT_NEAR(chi2, 0.25f, 0.07f);
}

// A monoclinic cell keeps the angles of its unique axis free, the others 90.
TEST(Harvend, MonoclinicCellTiesFollowTheUniqueAxis) {
  H::Run r;
  rock_salt_data(r, 0.9f, 0.03f, 1.2f, 0.01f);
  // The two symbols describe the same symmetry with b and with c as unique axis. In the first beta
  // keeps 101, in the second gamma keeps 88, and the other angles go to 90.
  for (const auto& [symbol, angles] :
       {std::pair{"P 1 2/m 1", std::array<float, 3>{90.0f, 101.0f, 90.0f}},
        std::pair{"P 1 1 2/m", std::array<float, 3>{90.0f, 90.0f, 88.0f}}}) {
    TELK_Crystallographic_Symmetry::Set_SpaceGroup(symbol, r.M.SpG[0]);
    // Cell and angles are set afresh for each symbol because the call below changes Cell_Read in
    // place. All three angles start away from 90, so each one that must be tied has to move.
    r.M.Cell_Read[0].Cell_Len = {5.0f, 6.0f, 7.0f};
    r.M.Cell_Read[0].Cell_Ang = {91.5f, 101.0f, 88.0f};
    H::Cell_Constraints_By_System(r.M, 0);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(r.M.Cell_Read[0].Cell_Ang[static_cast<std::size_t>(i)], angles[static_cast<std::size_t>(i)]) << symbol << " " << i;
    // The tables of the cell angles follow the tied cell.
    ASSERT_EQ(r.M.Cos_Angles.size(), 1u);
    ASSERT_EQ(r.M.Sin_Angles.size(), 1u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(r.M.Cos_Angles[0][i], std::cos(angles[i] * 3.14159265358979 / 180.0), 1e-6) << symbol << " " << i;
      EXPECT_NEAR(r.M.Sin_Angles[0][i], std::sin(angles[i] * 3.14159265358979 / 180.0), 1e-6) << symbol << " " << i;
    }
  }
}

// The routines that the program offers without calling them.
TEST(Harvend, AngleTorsionAndIntramolecularDistances) {
  namespace CM = TELK_Crystal_Metrics;
  CM::Cell_Type hex;
  CM::Set_Crystal_Cell({4.0f, 4.0f, 6.0f}, {90.0f, 90.0f, 120.0f}, hex);
  float angle = -1.0f;
  // The points are fractional coordinates and the metric tensor GD brings in the cell, which is
  // why the a and b directions of the hexagonal cell meet at 120 and not 90 degrees.
  H::Angle_At_Vertex({1, 0, 0}, {0, 0, 0}, {0, 1, 0}, hex.GD, angle);
  EXPECT_NEAR(angle, 120.0f, 1e-3f);
  H::Angle_At_Vertex({1, 0, 0}, {0, 0, 0}, {0, 0, 1}, hex.GD, angle);
  EXPECT_NEAR(angle, 90.0f, 1e-3f);
  // The first point coincides with the vertex, so one arm has no length and no direction; the
  // result is then 0.
  H::Angle_At_Vertex({0, 0, 0}, {0, 0, 0}, {0, 0, 1}, hex.GD, angle);
  EXPECT_EQ(angle, 0.0f);
  // A torsion of 90 degrees about z, against a target of 80 with sigma 2.
  CM::Cell_Type cube;
  CM::Set_Crystal_Cell({10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, cube);
  TELK_Crystallographic_Symmetry::Space_Group_Type p1;
  TELK_Crystallographic_Symmetry::Set_SpaceGroup("P 1", p1);
  TELK_Atoms::Atom_List_Type atoms;
  atoms.Natoms = 4;
  atoms.Atoms.resize(4);
  const std::array<std::array<float, 3>, 4> xyz = {{{0.1f, 0, 0}, {0, 0, 0}, {0, 0, 0.1f}, {0, 0.1f, 0.1f}}};
  for (int k = 0; k < 4; ++k) atoms.Atoms[static_cast<std::size_t>(k)].Coord = xyz[static_cast<std::size_t>(k)];
  namespace RC = TELK_Refinement_Codes;
  // The torsion restraints live in global variables of the library, list and count separately.
  // Both are set here and emptied again below so that later tests in this process do not meet
  // them.
  RC::Torsion_Restraints.assign(1, {});
  RC::Torsion_Restraints[0].Target = 80.0f;
  RC::Torsion_Restraints[0].Sigma = 2.0f;
  RC::Torsion_Restraints[0].Atoms = {1, 2, 3, 4};
  RC::Torsion_Restraint_Count = 1;
  float cost = -1.0f;
  H::Torsion_Restraints_Cost(cube, atoms, p1, cost);
  const float calc = RC::Torsion_Restraints[0].Calculated;
  EXPECT_NEAR(std::fabs(calc), 90.0f, 1e-3f);
  // The sign of the calculated torsion is left open, so the expected cost is built from it: for
  // +90 it is 10 * 10 / 4 = 25. The divisor is the square of sigma.
  EXPECT_NEAR(cost, (80.0f - calc) * (80.0f - calc) / 4.0f, 1e-3f);
  RC::Torsion_Restraints.clear();
  RC::Torsion_Restraint_Count = 0;
  // The pair table of rock salt's two atoms, labels cut to two characters.
  H::Run r;
  rock_salt_data(r, 0.9f, 0.03f, 1.2f, 0.01f);
  std::vector<float> d;
  std::vector<std::string> a, b;
  int n = -1;
  H::Intra_Molecular_Distances(r.M, 0, d, n, a, b, 2);
  ASSERT_EQ(n, 1);
  ASSERT_EQ(d.size(), 1u);
  // Cl at the middle of the cell is half a body diagonal away from Na at the origin: 5.6393 *
  // 0.8660 = 4.884 A. The two atoms of the asymmetric unit form this one pair.
  EXPECT_NEAR(d[0], 5.6393f * std::sqrt(3.0f) / 2.0f, 1e-4f);
  EXPECT_EQ(a[0], "Na");
  EXPECT_EQ(b[0], "Cl");
}

TEST(Harvend, FitRefusesZeroSigmaAndTooFewPoints) {
  H::Run r;
  rock_salt_data(r, 1.0f, 0.02f, 1.0f, 0.01f);
  // Points and patterns are counted from 1 in the message, so index 7 is reported as point 8 of
  // pattern 1.
  r.M.Pattern[0].Sigma[7] = 0.0f;
  float chi2 = 0.0f;
  std::string info;
  EXPECT_FALSE(H::Refine_Gr(r.M, {{H::Fit_Kind::Scale, 0, 0}}, {}, chi2, info));
  EXPECT_EQ(info, "Zero sigma at point 8 of pattern 1");
  EXPECT_FALSE(H::Refine_Gr(r.M, {}, {}, chi2, info));
}

TEST(Harvend, FitConditionsAndTheBox) {
  TELK_Structure_Files::Line_List_Type lines;
  // The keyword line is found whatever its case and may carry a first setting itself. The settings
  // reach one object in file order: maxcyc 40 replaces the 3 given by maxfun, because both set
  // Maxfun. The maxfun 7 behind the closing "end" is not read.
  lines.line = {"PHASE_1", "  LSQ_Conditions maxfun 3", "  tol 0.001", " corrmax 30", "   end", "boxp 5", "maxcyc 40",
                "end", "maxfun 7"};
  lines.nlines = static_cast<int>(lines.line.size());
  H::Fit_Conditions c;
  std::string error;
  ASSERT_TRUE(H::Read_Fit_Conditions(lines, c, error)) << error;
  // An indented "end" does not close the block: six lines are read, not the seventh.
  EXPECT_EQ(c.Maxfun, 40);
  EXPECT_FLOAT_EQ(c.Tol, 0.001f);
  EXPECT_EQ(c.Corrmax, 30);
  EXPECT_TRUE(c.Box);
  std::ostringstream out;
  H::Write_Fit_Conditions(out, c, 3);
  EXPECT_NE(out.str().find("      Box constraints applied for a percentage +/-   5.0 of the initial values"), std::string::npos)
      << out.str();
  // Percentages of 0 and 300 are not errors: reading succeeds, but no box is applied. The object
  // comes in with Box set by the reading above, so the first pass also shows that it is switched
  // off.
  for (const char* boxp : {"boxp 0", "boxp 300"}) {
    lines.line = {"lsq_conditions", boxp};
    lines.nlines = 2;
    ASSERT_TRUE(H::Read_Fit_Conditions(lines, c, error));
    EXPECT_FALSE(c.Box) << boxp;
  }
  lines.line = {"lsq_conditions", "tol abc"};
  EXPECT_FALSE(H::Read_Fit_Conditions(lines, c, error));
  // The line number counts from 1 within the list, and the message repeats the text that could not
  // be read.
  EXPECT_EQ(error, "line 2: no number after tol: 'tol abc'");

  // A scale started 5 % above a box of 2 % cannot reach its true value.
  H::Run r;
  rock_salt_data(r, 0.9f, 0.03f, 1.2f, 0.01f);
  // The data have a scale of 0.9 and the start is 1.0, so a box of 2 per cent allows 0.98 to 1.02.
  // The fit succeeds but has to end inside these bounds, away from its best value.
  r.M.Pattern[0].Scalef = 1.0f;
  H::Fit_Conditions box;
  box.Box = true;
  box.Boxp = 2.0f;
  float chi2 = 0.0f;
  ASSERT_TRUE(H::Refine_Gr(r.M, {{H::Fit_Kind::Scale, 0, 0}}, box, chi2, error)) << error;
  EXPECT_GE(r.M.Pattern[0].Scalef, 0.98f - 1e-6f);
  EXPECT_LE(r.M.Pattern[0].Scalef, 1.02f + 1e-6f);
}

// Only a is given as a parameter; b, c and the number density must follow it through the cubic
// ties. The start is one per cent too long in all three lengths.
TEST(Harvend, CellRefinedBackWithItsCubicTies) {
  H::Run r;
  rock_salt_data(r, 0.9f, 0.03f, 1.2f, 0.01f);
  const float a = r.M.Cell_Read[0].Cell_Len[0], rho = r.M.Phase[0].Num_Dens;
  r.M.Cell_Read[0].Cell_Len = {a * 1.01f, a * 1.01f, a * 1.01f};
  H::Cell_Constraints_By_System(r.M, 0);
  // The density goes with the inverse volume, so lengths 1.01 times as long divide it by 1.01
  // cubed, about 1.0303. It is recalculated by the constraint call, not by setting the lengths.
  EXPECT_NEAR(r.M.Phase[0].Num_Dens, rho / (1.01f * 1.01f * 1.01f), 1e-6f);
  const std::vector<H::Fit_Parameter> params{{H::Fit_Kind::Scale, 0, 0}, {H::Fit_Kind::Cell_A, 0, 0}};
  std::vector<std::vector<float>> jac;
  H::Calculate_Gr(r.M, params, &jac);
  float big = 0.0f;
  for (float d : jac[1]) big = std::max(big, std::fabs(d));
  EXPECT_GT(big, 1.0f);  // b and c follow a
  float chi2 = 0.0f;
  std::string info;
  ASSERT_TRUE(H::Refine_Gr(r.M, params, {}, chi2, info)) << info;
  const auto& c = r.M.Cell_Read[0];
  EXPECT_NEAR(c.Cell_Len[0], a, 3.0f * c.Len_Sigma[0] + 1e-5f);
  EXPECT_EQ(c.Cell_Len[1], c.Cell_Len[0]);
  EXPECT_EQ(c.Cell_Len[2], c.Cell_Len[0]);
  // Cell holds the super-cell and Cell_Read the cell as read, so the lengths differ by the
  // super-cell multiple.
  EXPECT_NEAR(r.M.Cell[0].Cell_Len[0], c.Cell_Len[0] * static_cast<float>(r.M.Phase[0].Supcel[0]), 1e-5f);
  EXPECT_NEAR(r.M.Phase[0].Num_Dens, rho * std::pow(a / c.Cell_Len[0], 3.0f), 1e-6f);
  EXPECT_NEAR(chi2, 1.0f, 0.25f);
}

// Three different lengths are put in, so the output tells which of them survive a tie. Trigonal
// appears twice: angles 90, 90, 120 keep a and c apart, while 80, 81, 82 make all lengths follow a
// and all angles follow alpha. Monoclinic keeps its beta of 101.
TEST(Harvend, CellTiesOfEachCrystalSystem) {
  struct Case {
    const char* system;
    std::array<float, 3> ang_in, len_out, ang_out;
  };
  // Read a = 5, b = 6, c = 7: what each system keeps of it.
  const Case cases[] = {
      {"Cubic", {91, 92, 93}, {5, 5, 5}, {90, 90, 90}},
      {"Tetragonal", {91, 92, 93}, {5, 5, 7}, {90, 90, 90}},
      {"Trigonal", {90, 90, 120}, {5, 5, 7}, {90, 90, 120}},
      {"Trigonal", {80, 81, 82}, {5, 5, 5}, {80, 80, 80}},  // rhombohedral axes
      {"Hexagonal", {91, 92, 119}, {5, 5, 7}, {90, 90, 120}},
      {"Orthorhombic", {91, 92, 93}, {5, 6, 7}, {90, 90, 90}},
      {"Monoclinic", {90, 101, 90}, {5, 6, 7}, {90, 101, 90}},
  };
  for (const auto& c : cases) {
    H::Run r;
    rock_salt_data(r, 1.0f, 0.0f, 0.0f, 0.01f);
    // The system name alone is exchanged while the space group stays that of rock salt, so the
    // ties tested here follow Crystal_Sys.
    r.M.SpG[0].Crystal_Sys = c.system;
    r.M.Cell_Read[0].Cell_Len = {5, 6, 7};
    r.M.Cell_Read[0].Cell_Ang = c.ang_in;
    H::Cell_Constraints_By_System(r.M, 0);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(r.M.Cell_Read[0].Cell_Len[k], c.len_out[k]) << c.system << " " << c.ang_in[2];
      EXPECT_FLOAT_EQ(r.M.Cell_Read[0].Cell_Ang[k], c.ang_out[k]) << c.system << " " << c.ang_in[2];
    }
  }
}

namespace {
// Na at the origin, Cl on x x x (one code for three coordinates), Pm-3m.
void xxx_data(H::Run& r, float x, float b, float s, const std::string& extra = "") {
  std::ostringstream console;
  // The occupancies are site multiplicities over the 48 general positions of P m -3 m: 1/48 for Na
  // at the origin and 8/48 for Cl on x x x. Lines in extra come last, inside the phase block.
  const std::string text = std::string("PATTERN_1\nPDF_RANGE 1.0 0.02 8.0\nRADIATION neutrons\nPHASE_1 1.0\n") +
                           "CELL 4.1 4.1 4.1 90 90 90\nSPGR P m -3 m\nATOM Na1 Na 0 0 0 1.2 0.02083333\n"
                           "ATOM Cl1 Cl " + std::to_string(x) + " " + std::to_string(x) + " " + std::to_string(x) +
                           " 0.9 0.1666667\nVARY xyz Cl1\nVARY biso Na1\n" + extra;
  ASSERT_TRUE(read_text(r, "atoms", text, console)) << console.str();
  H::Set_Pair_Weights(r.M);
  H::PDF_Pattern& p = r.M.Pattern[0];
  const int n = 351;
  grid_from_one(p, n, 8.0f);
  r.M.Patt_Active.assign(1, true);
  r.M.Phase[0].Delta2 = 0.5f;
  // The callers pass b = 1.2, the value on the ATOM line as well, so the atom in the model, the
  // file and the parameter's Base agree when the data are calculated.
  r.M.A[0].Atoms[0].Biso = b;
  H::Fit_Parameter nab(H::Fit_Kind::Atom_B);
  nab.Base = b;
  H::Calculate_Gr(r.M, {nab}, nullptr);
  // Another seed than in rock_salt_data, hence another noise sequence; the generator itself works
  // the same way.
  unsigned seed = 777u;
  auto gauss = [&seed] {
    seed = seed * 1103515245u + 12345u;
    const double u1 = (static_cast<double>(seed >> 8) + 1.0) / 16777217.0;
    seed = seed * 1103515245u + 12345u;
    const double u2 = static_cast<double>(seed >> 8) / 16777216.0;
    return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2));
  };
  for (int i = 0; i < n; ++i) {
    const std::size_t e = static_cast<std::size_t>(i);
    p.Gobs[e] = p.Gcalc[e] + s * gauss();
    p.Sigma[e] = s;
  }
}
}  // namespace

// Follows the atom codes from the VARY lines through the Jacobian to the fit. The VARY line of Cl1
// comes first in the file, but the list is in atom order, so the B of Na1 is parameter 0. The
// three coordinates of Cl1 make a single parameter, x, with y and z as its ties.
TEST(Harvend, AtomParametersFromVaryLinesRefinedBack) {
  const float x = 0.29f, b = 1.2f;
  H::Run r;
  xxx_data(r, x, b, 0.01f);
  bool fit = false;
  std::string error;
  auto params = H::Read_Fit_Parameters(r.M, fit, &error);
  EXPECT_FALSE(fit);  // VARY lines alone ask for no fit of the run
  EXPECT_TRUE(error.empty()) << error;
  ASSERT_EQ(params.size(), 2u);  // in atom order
  EXPECT_EQ(params[0].Kind, H::Fit_Kind::Atom_B);
  EXPECT_EQ(params[1].Kind, H::Fit_Kind::Atom_X);
  EXPECT_EQ(H::Fit_Parameter_Name(params[1]), "X_Cl1_01");
  ASSERT_EQ(params[1].Ties.size(), 2u);  // y and z follow x
  EXPECT_EQ(params[1].Ties[1].Kind, H::Fit_Kind::Atom_Z);

  // Jacobian columns against central differences of the whole model, ties included.
  std::vector<std::vector<float>> jac;
  H::Calculate_Gr(r.M, params, &jac);
  for (std::size_t j = 0; j < params.size(); ++j) {
    // Fit_Value gives a reference into the model, so writing to v moves x itself. Unlike in the
    // test of the global parameters, params is passed on each calculation so that the tied y and z
    // move with it.
    float& v = H::Fit_Value(r.M, params[j]);
    const float v0 = v, h = 2e-3f * std::fabs(v0);
    v = v0 + h;
    H::Calculate_Gr(r.M, params, nullptr);
    const auto plus = r.M.Pattern[0].Gcalc;
    v = v0 - h;
    H::Calculate_Gr(r.M, params, nullptr);
    const auto minus = r.M.Pattern[0].Gcalc;
    v = v0;
    float big = 0.0f, worst = 0.0f;
    for (std::size_t i = 0; i < plus.size(); ++i) {
      const float d = (plus[i] - minus[i]) / (2.0f * h);
      big = std::max(big, std::fabs(d));
      worst = std::max(worst, std::fabs(d - jac[j][i]));
    }
    EXPECT_GT(big, 0.0f) << H::Fit_Parameter_Name(params[j]);
    EXPECT_LT(worst, 2e-2f * big) << H::Fit_Parameter_Name(params[j]);
  }

  // Shifted model refined back within three deviations; the site stays x x x.
  auto& cl = r.M.A[0].Atoms[1];
  cl.Coord = {0.296f, 0.296f, 0.296f};
  r.M.A[0].Atoms[0].Biso = 1.6f;
  // The list is read again after the atoms have been moved, and before the scale is put in front
  // of it, since no line of the file frees the scale.
  params = H::Read_Fit_Parameters(r.M, fit, &error);
  params.insert(params.begin(), H::Fit_Parameter{H::Fit_Kind::Scale, 0, 0});
  float chi2 = 0.0f;
  std::ostringstream lun;
  ASSERT_TRUE(H::Refine_Gr(r.M, params, {}, chi2, error, nullptr, nullptr, &lun)) << error;
  EXPECT_NEAR(chi2, 1.0f, 0.25f);
  EXPECT_GT(cl.Coord_Sigma[0], 0.0f);
  EXPECT_NEAR(cl.Coord[0], x, 3.0f * cl.Coord_Sigma[0]);
  // The tied coordinates must be exactly equal to x, not merely close, or the atom would leave its
  // special position. The deviation is passed on in the same way.
  EXPECT_EQ(cl.Coord[1], cl.Coord[0]);
  EXPECT_EQ(cl.Coord[2], cl.Coord[0]);
  EXPECT_EQ(cl.Coord_Sigma[2], cl.Coord_Sigma[0]);
  const auto& na = r.M.A[0].Atoms[0];
  EXPECT_NEAR(na.Biso, b, 3.0f * na.Biso_Sigma);
  EXPECT_NE(lun.str().find("X_Cl1_01"), std::string::npos) << lun.str();
}

TEST(Harvend, DistanceAndAngleRestraintsInTheFit) {
  const std::string file = work_dir() + "xxx.rst";
  // The code 1.655 means operator 1 with one cell added along a, which puts the second Na at 1 0 0
  // and makes the angle at Cl1 differ from a straight back-reference to the same atom.
  std::ofstream(file) << "DFIX 2.0 0.0005 Na1 Cl1\nAFIX 100.0 5.0 Na1 Cl1 Na1_1.655\n";
  const float x = 0.29f, a = 4.1f;
  H::Run r;
  xxx_data(r, x, 1.2f, 0.01f, "RESTR_FILE " + file + "\n");
  std::string error;
  ASSERT_TRUE(H::Read_Pdf_Restraints(r.M, error)) << error;
  ASSERT_EQ(r.M.Restraints.size(), 1u);
  ASSERT_EQ(r.M.Restraints[0].size(), 2u);
  H::Calculate_Restraints(r.M);
  // Na at 0 0 0 and 1 0 0, Cl at x x x: the distance and the angle at Cl.
  const double d = std::sqrt(3.0) * x * a;
  const double u1[3] = {-x, -x, -x}, u3[3] = {1.0 - x, -x, -x};
  // The cell is cubic, so fractional vectors can be used directly: the factor a cancels between
  // the dot product and the two lengths.
  const double cosang = (u1[0] * u3[0] + u1[1] * u3[1] + u1[2] * u3[2]) /
                        (std::sqrt(3.0) * x * std::sqrt(u3[0] * u3[0] + u3[1] * u3[1] + u3[2] * u3[2]));
  EXPECT_NEAR(r.M.Restraints[0][0].Calculated, d, 1e-4);
  EXPECT_NEAR(r.M.Restraints[0][1].Calculated, std::acos(cosang) * 180.0 / M_PI, 1e-3);

  // Against data of large sigmas the distance restraint pulls x from the data's 0.29.
  for (auto& sg : r.M.Pattern[0].Sigma) sg = 10.0f;
  bool fit = false;
  auto params = H::Read_Fit_Parameters(r.M, fit, &error);
  params.insert(params.begin(), H::Fit_Parameter{H::Fit_Kind::Scale, 0, 0});
  float chi2 = 0.0f;
  ASSERT_TRUE(H::Refine_Gr(r.M, params, {}, chi2, error)) << error;
  EXPECT_NEAR(r.M.Restraints[0][0].Calculated, 2.0f, 2e-3f);
  EXPECT_NEAR(r.M.A[0].Atoms[1].Coord[0], 2.0f / (std::sqrt(3.0f) * a), 1e-3f);

  // Faults named: an operator the group lacks, a NOREST_DIST line dropping distances.
  std::ofstream(file) << "DFIX 2.0 0.01 Na1 Cl1_99\n";
  H::Run bad;
  xxx_data(bad, x, 1.2f, 0.01f, "RESTR_FILE " + file + "\n");
  EXPECT_FALSE(H::Read_Pdf_Restraints(bad.M, error));
  EXPECT_NE(error.find("_99 names no operator"), std::string::npos) << error;
  std::ofstream(file) << "DFIX 2.0 0.01 Na1 Cl1\nAFIX 100.0 5.0 Na1 Cl1 Na1_1.655\n";
  H::Run nodist;
  xxx_data(nodist, x, 1.2f, 0.01f, "RESTR_FILE " + file + "\nNOREST_DIST\n");
  ASSERT_TRUE(H::Read_Pdf_Restraints(nodist.M, error)) << error;
  // One restraint is left, and its three atoms identify it as the angle.
  ASSERT_EQ(nodist.M.Restraints[0].size(), 1u);
  EXPECT_EQ(nodist.M.Restraints[0][0].N_Atoms, 3);
}

// Covers the choice of sharpened pairs by mode and then a fit of the sharpening factor and the
// particle size. The pair table has one flag for each super-cell atom and asymmetric atom, here 9
// * 2 = 18.
TEST(Harvend, SharpenedPairsAndTheSharpeningAndSizeRefinedBack) {
  const std::string file = work_dir() + "sharp.rst";
  std::ofstream(file) << "DFIX 2.05 0.01 Na1 Cl1\n";
  H::Run r;
  xxx_data(r, 0.29f, 1.2f, 0.01f, "SHARPF 0.7\nSPHSIZE 5 30\nRESTR_FILE " + file + "\n");
  auto& m = r.M;
  std::string error;
  ASSERT_TRUE(H::Read_Pdf_Restraints(m, error)) << error;
  const int na = m.A[0].Natoms, ns = m.A_Sup[0].Natoms;
  ASSERT_EQ(ns, 9);  // Na, eight Cl
  auto marked = [&] {
    std::vector<std::pair<int, int>> v;  // (super-cell atom, asymmetric atom)
    // The table is flat, super-cell atom first: the flag of pair (u, i) is at u * na + i. Expected
    // is (1, 0), the first Cl in the super-cell with Na1.
    for (int u = 0; u < ns; ++u)
      for (int i = 0; i < na; ++i)
        if (m.Sharp_Pairs[0][static_cast<std::size_t>(u * na + i)]) v.push_back({u, i});
    return v;
  };
  // Intra-molecular (the default) and restraint modes: Na1 with the operator-1 image of Cl1 only.
  for (int mode : {2, 1}) {
    m.Sharp_Mode[1] = mode;
    H::Set_Sharpened_Pairs(m, work_dir() + "sharp", mode == 1);
    EXPECT_EQ(marked(), (std::vector<std::pair<int, int>>{{1, 0}})) << "mode " << mode;
  }
  std::ifstream in(work_dir() + "sharp_dist_sharp.out");
  const std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(listing.find("Mode  :Restr_Dist"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Sharpening Factor:   0.70000"), std::string::npos) << listing;
  m.Sharp_Mode[1] = 3;
  H::Set_Sharpened_Pairs(m, "", false);
  // Mode 3 marks every pair, all 18 of them; mode 4 below marks none.
  EXPECT_EQ(marked().size(), static_cast<std::size_t>(na * ns));
  m.Sharp_Mode[1] = 4;
  H::Set_Sharpened_Pairs(m, "", false);
  EXPECT_TRUE(marked().empty());

  // The sharpened Na-Cl peak narrows; the data are made again with the factor and the size.
  m.Sharp_Mode[1] = 2;
  H::Set_Sharpened_Pairs(m, "", false);
  auto& p = m.Pattern[0];
  std::vector<float> noise(p.Gobs.size());
  // The noise is taken out of the old data and added to the new curve, which is calculated with
  // sharpened pairs. The points thus keep the noise that matches their sigma of 0.01, and Chi2 can
  // again be expected near 1.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = p.Gobs[i] - p.Gcalc[i];
  H::Calculate_Gr(m, {}, nullptr);
  for (std::size_t i = 0; i < noise.size(); ++i) p.Gobs[i] = p.Gcalc[i] + noise[i];
  // These starts are set after the data have been made with 0.7 and 30, the values of the SHARPF
  // and SPHSIZE lines that the fit has to find again.
  m.Phase[0].Sharpf = 0.9f;
  m.Phase[0].Size = 40.0f;
  std::vector<H::Fit_Parameter> params{H::Fit_Parameter(H::Fit_Kind::Scale), H::Fit_Parameter(H::Fit_Kind::Sharpf),
                                       H::Fit_Parameter(H::Fit_Kind::Size)};
  EXPECT_EQ(H::Fit_Parameter_Name(params[1]), "Sharpf_01");
  float chi2 = 0.0f;
  ASSERT_TRUE(H::Refine_Gr(m, params, {}, chi2, error)) << error;
  EXPECT_NEAR(chi2, 1.0f, 0.25f);
  const auto& ph = m.Phase[0];
  EXPECT_GT(ph.Sharpf_Std, 0.0f);
  EXPECT_NEAR(ph.Sharpf, 0.7f, 3.0f * ph.Sharpf_Std);
  EXPECT_NEAR(ph.Size, 30.0f, 3.0f * ph.Size_Std);
}

// Which lines give which codes: the whole file for one pattern and one
// phase, each block for more; "cell" as the phase's crystal system allows.
TEST(Harvend, RefinementCodesByBlockAndCrystalSystem) {
  const std::string mono = "CELL 7.66 17.25 7.371 90 115.52 90\nSPGR P 1 21/c 1\nATOM O1 O 0.4 0.2 0.45 4.0 1.0\n";
  const std::string tetra = "CELL 4.6 4.6 2.96 90 90 90\nSPGR P 42/m n m\nATOM Ti1 Ti 0 0 0 0.4 0.125\n";
  struct Case {
    std::string text;
    std::vector<std::string> names;
    bool error;
  };
  // The third case has two blocks of each kind, and a code there acts on its own block: "scalef"
  // under PATTERN_2 is Scalef_02 and "cell-a" under PHASE_2 is Cell-a_02. In the second case, with
  // one of each, VARY in the pattern block and GVARY in the phase block are both found. Names come
  // out in list order, not in the order of the lines.
  const Case cases[] = {
      {"PATTERN_1\nPDF_RANGE 1 0.02 8\nGVARY cell\nPHASE_1 1.0\n" + mono,
       {"Cell-a_01", "Cell-b_01", "Cell-c_01", "Cell-beta_01"}, false},
      {"PATTERN_1\nPDF_RANGE 1 0.02 8\nVARY biso O1\nPHASE_1 1.0\n" + mono + "GVARY Scalef_01\n",
       {"Scalef_01", "B_O1_01"}, false},
      {"PATTERN_1\nPDF_RANGE 1 0.02 8\nGVARY scalef\nPATTERN_2\nPDF_RANGE 1 0.02 8\nGVARY scalef\n"
       "PHASE_1 0.5\n" + mono + "PHASE_2 0.5\n" + tetra + "GVARY cell-a\nVARY biso Ti1\n",
       {"Scalef_01", "Scalef_02", "Cell-a_02", "B_Ti1_02"}, false},
      {"PATTERN_1\nPDF_RANGE 1 0.02 8\nPHASE_1 1.0\n" + mono + "GVARY delta2_01\nGVARY scalef_01 nothing_01\nVARY biso O1\n",
       {"Scalef_01", "delta2_01", "B_O1_01"}, true},
  };
  for (const Case& c : cases) {
    H::Run r;
    std::ostringstream console;
    bool fit = false;
    std::string error;
    std::vector<H::Fit_Parameter> params;
    try {
      ASSERT_TRUE(read_text(r, "codes", c.text, console)) << console.str();
      params = H::Read_Fit_Parameters(r.M, fit, &error);
    } catch (const H::Harvend_Stop& s) {
      FAIL() << s.Message << "\n" << c.text;
    }
    std::vector<std::string> names;
    for (const auto& q : params) names.push_back(H::Fit_Parameter_Name(q));
    EXPECT_EQ(names, c.names) << c.text;
    // The unknown name in the last case sets the error text, but the codes around it are still
    // returned, as the names compared above show.
    EXPECT_EQ(!error.empty(), c.error) << error;
    if (c.error) {
      EXPECT_EQ(error.rfind(" => ", 0), 0u) << error;
    }
  }
}

// The listing is split into lines and searched by how they start, so the checks do not depend on
// how many lines come before. The three parameters are the scale, the B of Na1 and the x of Cl1.
TEST(Harvend, ParameterListWithCodesAndFreeStatus) {
  H::Run r;
  xxx_data(r, 0.29f, 1.2f, 0.01f, "GVARY Scalef_01\n");
  bool fit = false;
  std::string error;
  std::ostringstream lun;
  const auto params = H::Read_Fit_Parameters(r.M, fit, &error, &lun);
  ASSERT_EQ(params.size(), 3u);
  std::vector<std::string> lines;
  std::istringstream in(lun.str());
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  auto find = [&](const std::string& start) {
    for (std::size_t k = 0; k < lines.size(); ++k)
      if (lines[k].rfind(start, 0) == 0) return static_cast<int>(k);
    return -1;
  };
  EXPECT_GE(find(" LIST OF ALL PARAMETERS OF THE MODEL TOGETHER WITH CODES AND FREE STATUS"), 0) << lun.str();
  const int s = find("    1   Scalef_01");
  ASSERT_GE(s, 0) << lun.str();
  // From column 42 on stand the code number, the multiplier and the free status. The scale has
  // code 1 and T; the next entry was given no code and shows 0, 0.0000 and F.
  EXPECT_EQ(lines[static_cast<std::size_t>(s)].substr(42), "    1    1.0000      T") << lines[static_cast<std::size_t>(s)];
  EXPECT_EQ(lines[static_cast<std::size_t>(s + 1)].substr(42), "    0    0.0000      F");
  EXPECT_GE(find(" => Model and type of Sharpening: Factor  Intra_Dist"), 0) << lun.str();
  EXPECT_GE(find(" => PHASE #001  "), 0) << lun.str();
  // Cl1 on x x x: one code for the three coordinates, only x free.
  const int cl = find("    2Cl1");
  ASSERT_GE(cl, 0) << lun.str();
  const std::string codes = lines[static_cast<std::size_t>(cl + 1)], flags = lines[static_cast<std::size_t>(cl + 2)];
  // Codes and flags stand in fields of 12 from column 30, on the two lines after the atom. The
  // three coordinates share one code, yet T appears under x alone, because y and z are tied to it.
  EXPECT_EQ(codes.substr(30, 36), codes.substr(30, 12) + codes.substr(30, 12) + codes.substr(30, 12)) << codes;
  EXPECT_NE(codes.substr(30, 12), std::string(11, ' ') + "0");
  EXPECT_EQ(flags.substr(30, 60), std::string(11, ' ') + "T" + std::string(11, ' ') + "F" + std::string(11, ' ') + "F" +
                                      std::string(11, ' ') + "F" + std::string(11, ' ') + "F")
      << flags;
}

TEST(Harvend, CellAtomsOverTheSuperCellAndPairTensors) {
  H::Run r;
  xxx_data(r, 0.29f, 1.2f, 0.01f);
  auto& m = r.M;
  m.Phase[0].Supcel = {2, 1, 1};
  std::vector<H::Cell_Atom> cell(2);
  cell[0].Label = "Na1_001";
  cell[0].X = {0.0f, 0.0f, 0.0f};
  cell[1].Label = "Cl1_003";
  cell[1].X = {0.5f, 0.25f, 0.75f};
  cell[1].Symop = 3;
  cell[1].Parent = 1;
  cell[1].U = {0.01f, 0.02f, 0.03f, 0.0f, 0.0f, 0.0f};
  H::Atom_List_Type sup;
  H::Expand_Cell_Atoms_To_Sup(m, 0, cell, sup);
  ASSERT_EQ(sup.Natoms, 4);
  EXPECT_EQ(sup.Atoms[3].Label, "Cl1_003_010000");
  // Two cells along a: x = 0.5 in the second cell becomes (0.5 + 1) / 2 = 0.75, while z is divided
  // by 1 and stays 0.75. The label gains two digits for each translation, so 010000 is one step
  // along a.
  EXPECT_FLOAT_EQ(sup.Atoms[3].Coord[0], 0.75f);
  EXPECT_FLOAT_EQ(sup.Atoms[3].Coord[2], 0.75f);
  EXPECT_FLOAT_EQ(sup.Atoms[3].Aniso[2], 0.03f);
  EXPECT_EQ(m.Sup_Symop[0][3].Parent, 1);
  EXPECT_EQ(m.Sup_Symop[0][3].Symop, 3);
  // A multiple of zero along one axis leaves no cells, and the list must come back empty although
  // it held four atoms before.
  m.Phase[0].Supcel = {0, 1, 1};
  H::Expand_Cell_Atoms_To_Sup(m, 0, cell, sup);
  EXPECT_EQ(sup.Natoms, 0);

  // Isotropic atoms in a monoclinic cell: d T d / r^2 is (Bi + Bj)/(8 pi^2) along any vector.
  H::Cell_Type mono;
  TELK_Crystal_Metrics::Set_Crystal_Cell({7.6f, 17.2f, 7.4f}, {90.0f, 115.5f, 90.0f}, mono);
  auto& atoms = m.A[0];
  const float B[2] = {1.2f, 2.5f};
  for (int i = 0; i < 2; ++i) {
    atoms.Atoms[static_cast<std::size_t>(i)].Biso = B[i];
    // An isotropic B is written as the U tensor of this oblique cell, going through the betas. The
    // pair tensor is then built from the same cell, mono, and not from the cubic one of the model.
    atoms.Atoms[static_cast<std::size_t>(i)].Aniso =
        TELK_Crystal_Metrics::Convert_Betas_U(TELK_Crystal_Metrics::Get_Betas_from_Biso(B[i], mono), mono);
  }
  auto& pk = m.Pair_Kinds[0][0];
  H::Set_Pair_Tensors(atoms, mono, pk);
  ASSERT_EQ(pk.Tensors.size(), 3u);
  // index counts from 1, hence the - 1. Two atoms have the three tensors 0-0, 0-1 and 1-1.
  const auto& T = pk.Tensors[static_cast<std::size_t>(pk.index(0, 1) - 1)];
  for (const std::array<double, 3> d : {std::array<double, 3>{0.3, -0.1, 0.2}, std::array<double, 3>{0.0, 0.0, 1.0}}) {
    double v[3] = {}, r2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) v[a] += mono.Cr_Orth_cel[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] * d[static_cast<std::size_t>(b)];
      r2 += v[a] * v[a];
    }
    // The last three components are the 12, 13 and 23 terms and count twice in the symmetric form.
    // For B of 1.2 and 2.5 the quotient is 3.7 / 78.957 = 0.0469 in both directions tried.
    const double q = T[0] * d[0] * d[0] + T[1] * d[1] * d[1] + T[2] * d[2] * d[2] +
                     2.0 * (T[3] * d[0] * d[1] + T[4] * d[0] * d[2] + T[5] * d[1] * d[2]);
    EXPECT_NEAR(q / r2, (B[0] + B[1]) / (8.0 * M_PI * M_PI), 1e-5);
  }
  H::Deallocate_PDF_Pattern(m.Pattern[0]);
  EXPECT_TRUE(m.Pattern[0].R.empty() && m.Pattern[0].Gobs.empty() && m.Pattern[0].Sigma.empty());
}

// The transform is checked against a sum written out in double precision, with and without the
// window. The table is the scattering of a pair at 2.5 A, so the highest point must lie there too.
TEST(Harvend, SineTransformOfData) {
  // S(Q) - 1 of a pair at 2.5 A (Debye), Q 0.05..30: the transform peaks at the distance.
  std::vector<std::array<float, 2>> table;
  for (int i = 1; i <= 600; ++i) {
    const float q = 0.05f * static_cast<float>(i);
    table.push_back({q, std::sin(q * 2.5f) / (q * 2.5f) * std::exp(-0.005f * q * q)});
  }
  H::Ft_Model ft;
  for (int j = 0; j < 300; ++j) ft.Ft_Grid.push_back(0.02f * static_cast<float>(j + 1));
  ft.Ft_Npts = 300;
  ft.Ft_Cut_On = true;
  std::string error;
  std::ostringstream out;
  ASSERT_TRUE(H::Sine_Transform_Data(ft, table, error, &out)) << error;
  EXPECT_EQ(out.str().rfind(" => Fourier transforming the data... please be patient!\n", 0), 0u);
  // No cutoff was given, so the last Q of the table, 600 * 0.05 = 30, is taken and stored in the
  // model. The expected width in the loop below uses the same 30.
  EXPECT_FLOAT_EQ(ft.Ft_Cutoff, 30.0f);
  for (bool window : {false, true}) {
    ft.Ft_Modif_On = window;
    ASSERT_TRUE(H::Sine_Transform_Data(ft, table, error));
    float worst = 0.0f, big = 0.0f;
    std::size_t peak = 0;
    for (std::size_t j = 0; j < 300; ++j) {
      const double t = ft.Ft_Grid[j];
      const double s = 2.0 * M_PI / 30.0 * (1.0 - 0.95 * std::exp(-2.7725887 * t * t / 10.0));
      double sum = 0.0;
      for (const auto& row : table) {
        const double a = row[0] * s;
        // The window tends to 1 for small a. The quotient needs a above zero, which holds as Q
        // starts at 0.05 and the bracket in s is at least 0.05.
        const double d = window ? 3.0 * (std::sin(a) - a * std::cos(a)) / (a * a * a) : 1.0;
        sum += row[0] * row[1] * 0.05 * std::sin(t * row[0]) * d;
      }
      worst = std::max(worst, std::fabs(ft.Ft_Result[j] - static_cast<float>(2.0 / M_PI * sum)));
      big = std::max(big, std::fabs(ft.Ft_Result[j]));
      if (ft.Ft_Result[j] > ft.Ft_Result[peak]) peak = j;
    }
    EXPECT_LT(worst, 1e-4f * big) << window;
    EXPECT_NEAR(ft.Ft_Grid[peak], 2.5f, 0.05f) << window;
  }
  ft.Ft_Cutoff = 0.1f;
  ASSERT_TRUE(H::Sine_Transform_Data(ft, table, error));
  EXPECT_FLOAT_EQ(ft.Ft_Cutoff, 0.1f);  // 0.1 or more stays
  // With one row there is no Q step to sum over.
  EXPECT_FALSE(H::Sine_Transform_Data(ft, {{1.0f, 1.0f}}, error));
  EXPECT_EQ(error, "the table to transform needs at least two rows");
  EXPECT_FALSE(H::Sine_Transform_Data(ft, {{-1.0f, 1.0f}, {0.0f, 1.0f}}, error));
  EXPECT_TRUE(H::Gauss_Values({}, 0.5f).empty());
  // The height at the centre is 0.93943727 / 0.5 = 1.8789 for a full width of 0.5. At 0.25, half
  // the width, it must be half of that, which is 0.93943727 itself.
  EXPECT_FLOAT_EQ(H::Gauss_Values({0.0f, 0.25f}, 0.5f)[0], 0.93943727f / 0.5f);
  EXPECT_NEAR(H::Gauss_Values({0.0f, 0.25f}, 0.5f)[1], 0.93943727f, 1e-6f);  // half maximum at H/2
  std::vector<std::vector<float>> mat;
  H::Outer_Product({1.0f, 2.0f}, {3.0f, 4.0f, 5.0f}, mat);
  EXPECT_EQ(mat, (std::vector<std::vector<float>>{{3, 4, 5}, {6, 8, 10}}));
}

TEST(Harvend, PairGaussiansOnTheTransformGrid) {
  H::Ft_Model ft;
  for (int j = 0; j < 1000; ++j) ft.Ft_Grid.push_back(0.01f * static_cast<float>(j));
  ft.Ft_Npts = 1000;
  std::vector<float> g;
  // Kind 1: two distances of which count 1 is used; kind 2: one, weight 0.5, multiplicity 4.
  std::ostringstream timing;
  // The arguments after the grid and result are, per pair kind, distances, widths, weights,
  // multiplicities and the number of distances in use. Kind 1 is limited to one, so its peak at 6
  // A must not appear.
  H::Add_Pair_Gaussians(ft, g, {{3.0f, 6.0f}, {8.0f}}, {{0.2f, 0.2f}, {0.3f}}, {1.0f, 0.5f}, {{2, 2}, {4}}, {1, 1}, &timing);
  ASSERT_EQ(g.size(), 1000u);
  double a1 = 0.0, a2 = 0.0;
  // The grid is cut at 5 A, between the peaks at 3 and 8, and summed with its step of 0.01. The
  // areas are multiplicity times weight: 2 * 1 = 2 and 4 * 0.5 = 2.
  for (std::size_t k = 0; k < g.size(); ++k) (k < 500 ? a1 : a2) += 0.01 * g[k];
  EXPECT_NEAR(a1, 2.0, 1e-3);  // m w over the whole peak
  EXPECT_NEAR(a2, 2.0, 1e-3);  // the second distance of kind 1 is not counted
  EXPECT_NEAR(g[300], 2.0f * 0.93943727f / 0.2f, 1e-4f);
  EXPECT_EQ(g[600], 0.0f);
  EXPECT_EQ(timing.str().rfind(" => CPU-time used to calculate all gaussians: ", 0), 0u);
}

namespace {
// Two patterns (neutrons; X-rays terminated at Qmax) and two phases: a
// triclinic super-cell of isotropic and anisotropic atoms, sharpened by the
// exponent model and with a size envelope, and rock salt.
void two_phase_model(H::Run& r, const std::string& model_sharpf) {
  std::ostringstream console;
  const std::string text =
      std::string("PATTERN_1\nPDF_RANGE 1.0 0.02 7.0\nRADIATION neutrons\nDAMP 0.03\nBROAD 0.02\n") +
      "PATTERN_2\nPDF_RANGE 1.0 0.02 7.0\nRADIATION xrays\nQMAX 18\nBROAD 0.01\n"
      "PHASE_1 0.7\nCELL 5.1 6.2 7.3 84 101.5 96\nSPGR P -1\nSUPCEL 1 2 1\n"
      "ATOM C1 C 0.11 0.23 0.31 1.1 1.0\nATOM O1 O 0.32 0.14 0.27 1.0 1.0\nU_IJ 0.021 0.015 0.028 0.003 -0.004 0.002\n"
      "ATOM N1 N 0.25 0.41 0.08 1.6 0.8\nDELTAS 0.3 0.8\nSHARPF 0.6\nMODEL_SHARPF " + model_sharpf + "\nSPHSIZE 5 30\n"
      "PHASE_2 0.3\n" + Rock_Phase;
  ASSERT_TRUE(read_text(r, "jac2", text, console)) << console.str();
  H::Set_Pair_Weights(r.M);
  // Mode 3 sharpens every pair, so the derivative by the sharpening factor has contributions from
  // all of them. The mode has to be set before the pair table is built in the next line.
  r.M.Sharp_Mode[1] = 3;
  H::Set_Sharpened_Pairs(r.M, "", false);
  for (auto& p : r.M.Pattern) {
    grid_from_one(p, 301, 7.0f);
  }
  r.M.Patt_Active.assign(2, true);
}
}  // namespace

TEST(Harvend, EveryJacobianColumnAgainstCentralDifferences) {
  using K = H::Fit_Kind;
  for (const std::string model : {"EXPONENT", "FACTOR"}) {
    H::Run r;
    two_phase_model(r, model);
    auto& m = r.M;
    ASSERT_EQ(m.N_Phases, 2);
    ASSERT_TRUE(m.Pattern[1].Use_Qmax);
    // The cases for U11, U13 and U23 need an anisotropic atom, so the model is checked for one
    // before they are run.
    ASSERT_NE(m.A[0].Atoms[1].Therm_Type, "isotr");
    // Kind, pattern, phase, atom, step of the differences.
    struct Case { K kind; int patt, phase, atom; float step; };
    const Case cases[] = {
        {K::Scale, 0, 0, 0, 0.01f},   {K::Scale, 1, 0, 0, 0.01f},    {K::Qdamp, 0, 0, 0, 0.002f},
        {K::Qbroad, 0, 0, 0, 0.002f}, {K::Qbroad, 1, 0, 0, 0.002f},  {K::Fraction, 0, 0, 0, 0.01f},
        {K::Fraction, 0, 1, 0, 0.01f}, {K::Delta1, 0, 0, 0, 0.02f},  {K::Delta2, 0, 0, 0, 0.02f},
        {K::Delta2, 0, 1, 0, 0.02f},  {K::Cell_A, 0, 0, 0, 0.004f},  {K::Cell_B, 0, 0, 0, 0.004f},
        {K::Cell_C, 0, 0, 0, 0.004f}, {K::Alpha, 0, 0, 0, 0.05f},    {K::Beta, 0, 0, 0, 0.05f},
        {K::Gamma, 0, 0, 0, 0.05f},   {K::Cell_A, 0, 1, 0, 0.004f},  {K::Size, 0, 0, 0, 0.5f},
        {K::Sharpf, 0, 0, 0, 0.01f},  {K::Atom_X, 0, 0, 0, 0.001f},  {K::Atom_Y, 0, 0, 1, 0.001f},
        {K::Atom_Z, 0, 0, 2, 0.001f}, {K::Atom_Occ, 0, 0, 2, 0.01f}, {K::Atom_B, 0, 0, 0, 0.02f},
        {K::Atom_U11, 0, 0, 1, 0.001f}, {K::Atom_U13, 0, 0, 1, 0.001f}, {K::Atom_U23, 0, 0, 1, 0.001f},
    };
    std::vector<H::Fit_Parameter> params;
    for (const Case& c : cases) {
      H::Fit_Parameter q(c.kind, c.patt, c.phase);
      q.Atom = c.atom;
      params.push_back(q);
      // Base takes the value the parameter has in the model at the moment the list is made, before
      // any of them is moved.
      params.back().Base = H::Fit_Value(m, params.back());
    }
    // The last phase takes the rest of the fractions, as in the fit.
    H::Set_Last_Phase_Fraction(m);
    std::vector<std::vector<float>> jac;
    H::Calculate_Gr(m, params, &jac);
    ASSERT_EQ(jac.size(), params.size());
    auto curve = [&] {
      H::Set_Last_Phase_Fraction(m);
      H::Calculate_Gr(m, params, nullptr);
      auto g = m.Pattern[0].Gcalc;
      // Both patterns are joined end to end because a Jacobian column covers them in that layout;
      // the size check in the loop relies on it.
      g.insert(g.end(), m.Pattern[1].Gcalc.begin(), m.Pattern[1].Gcalc.end());
      return g;
    };
    for (std::size_t j = 0; j < params.size(); ++j) {
      // The last phase gets what the others leave, so its own fraction is no free parameter and
      // its column is zero. Moving it by hand would be undone in curve().
      if (params[j].Kind == K::Fraction && params[j].Phase + 1 == m.N_Phases) {
        for (float x : jac[j]) EXPECT_EQ(x, 0.0f) << H::Fit_Parameter_Name(params[j]);
        continue;
      }
      float& v = H::Fit_Value(m, params[j]);
      const float v0 = v, hs = cases[j].step;
      // Richardson's combination of the steps h and 2h.
      std::vector<std::vector<float>> g(4);
      const float at[4] = {v0 + hs, v0 - hs, v0 + 2 * hs, v0 - 2 * hs};
      for (int s = 0; s < 4; ++s) {
        v = at[s];
        g[static_cast<std::size_t>(s)] = curve();
      }
      v = v0;
      ASSERT_EQ(jac[j].size(), g[0].size());
      float big = 0.0f, worst = 0.0f;
      for (std::size_t i = 0; i < g[0].size(); ++i) {
        // Each difference has an error that grows with the square of its step. (4 d1 - d2) / 3
        // cancels that term, so fairly large steps can be used, which keeps float rounding small
        // in the quotient.
        const double d1 = (g[0][i] - g[1][i]) / (2.0 * hs), d2 = (g[2][i] - g[3][i]) / (4.0 * hs);
        const float d = static_cast<float>((4.0 * d1 - d2) / 3.0);
        big = std::max(big, std::fabs(d));
        worst = std::max(worst, std::fabs(d - jac[j][i]));
      }
      EXPECT_GT(big, 0.0f) << H::Fit_Parameter_Name(params[j]);
      EXPECT_LT(worst, 5e-3f * big) << model << " " << H::Fit_Parameter_Name(params[j]) << " worst " << worst << " of " << big;
    }
    // The last curve was calculated at a moved value; this call puts fractions and G(r) back to
    // the starting model before the thread runs.
    curve();
    // The thread count changes nothing: fixed blocks added in order.
    std::vector<std::vector<float>> jac1;
    m.Threads = 1;
    H::Calculate_Gr(m, params, &jac1);
    const auto g1 = m.Pattern[1].Gcalc;
    m.Threads = 3;
    H::Calculate_Gr(m, params, &jac);
    // Exact equality is asked for, not closeness: one and three threads must add the same numbers
    // in the same order.
    EXPECT_EQ(g1, m.Pattern[1].Gcalc);
    EXPECT_EQ(jac1, jac);
  }
}

// Build_Pairs_PDF fills the pair histogram, the cell vectors and the pattern's Gcalc; G(r) is then
// made again from the histogram alone and compared with it. The three cases are no damping,
// damping, and damping with termination at Qmax.
TEST(Harvend, GrFromThePairHistogramEqualsThePairSum) {
  struct Case { float qdamp, qmax; };
  for (const Case c : {Case{0.0f, 0.0f}, Case{0.04f, 0.0f}, Case{0.02f, 15.0f}}) {
    H::Run r;
    rock_salt_data(r, 0.9f, c.qdamp, 1.2f, 0.01f);
    auto& m = r.M;
    auto& p = m.Pattern[0];
    p.Qbroad = 0.02f;
    p.Qmax = c.qmax;
    p.Use_Qmax = c.qmax > 0.0f;
    m.Phase[0].Delta1 = 0.2f;
    m.Phase[0].Rcut = 3.0f;
    m.Phase[0].Sratio = 0.8f;
    m.Phase[0].Pair_Out = true;
    H::Build_Pairs_PDF(m, 0, 0, p);
    H::Ft_Model ft;
    ft.Ft_Npts = p.Npts;
    ft.Ft_Grid = p.R;
    ft.Ft_Cut_On = p.Use_Qmax;
    ft.Ft_Cutoff = p.Qmax;
    H::Grid_Model gm;
    // The grid model takes its own copies of pattern and phase values. Any term left out or
    // different here would show as a difference from Gcalc, so both sides must be given the same
    // parameters.
    gm.Rmin = p.Rmin;
    gm.Dr = p.Dr;
    gm.Qbroad = p.Qbroad;
    gm.Qdamp = p.Qdamp;
    gm.Scale = p.Scalef * m.Phase[0].Xfract;
    gm.Delta1 = m.Phase[0].Delta1;
    gm.Delta2 = m.Phase[0].Delta2;
    gm.Rcut = m.Phase[0].Rcut;
    gm.Sratio = m.Phase[0].Sratio;
    gm.Natoms = m.A_Sup[0].Natoms;
    gm.Dens = m.Phase[0].Num_Dens;
    const auto& pk = m.Pair_Kinds[0][0];
    gm.Nkinds = m.Pairs_PDF.N_Kinds;
    gm.Kind_Weight = pk.Weights;
    gm.Kind_U.assign(pk.Weights.size(), {});
    for (int a = 0; a < pk.Na; ++a)
      for (int b = a; b < pk.Na; ++b) {
        // The mean square displacements of the two atoms add, and each is B / (8 pi^2). For Na and
        // Cl that is (1.2 + 0.9) / 78.957 = 0.0266, the same along all three axes.
        const float u = (m.A[0].Atoms[static_cast<std::size_t>(a)].Biso + m.A[0].Atoms[static_cast<std::size_t>(b)].Biso) / 78.956835f;
        gm.Kind_U[static_cast<std::size_t>(pk.index(a, b) - 1)] = {u, u, u, 0.0f, 0.0f, 0.0f};
      }
    gm.Atoms = m.A[0];
    gm.Atoms_Sup = m.A_Sup[0];
    gm.Orth = m.Cell[0].Cr_Orth_cel;
    std::vector<float> g;
    std::string error;
    std::ostringstream timing;
    ASSERT_TRUE(H::Update_Gr_From_Histogram(ft, gm, m.Pairs_PDF, m.Cell_Vectors, g, error, &timing)) << error;
    EXPECT_NE(timing.str().find(" => CPU-time used to update PDF: "), std::string::npos);
    ASSERT_EQ(g.size(), p.Gcalc.size());
    float big = 0.0f, worst = 0.0f;
    for (std::size_t k = 0; k < g.size(); ++k) {
      big = std::max(big, std::fabs(p.Gcalc[k]));
      worst = std::max(worst, std::fabs(g[k] - p.Gcalc[k]));
    }
    EXPECT_LT(worst, 1e-4f * big) << "Qdamp " << c.qdamp << " Qmax " << c.qmax;

    // No kinds: the density line alone; no atoms or a code past the model: refused.
    gm.Nkinds = 0;
    gm.Qdamp = 0.0f;
    ft.Ft_Cut_On = false;
    ASSERT_TRUE(H::Update_Gr_From_Histogram(ft, gm, m.Pairs_PDF, m.Cell_Vectors, g, error));
    // With no pair kinds, no damping and no termination, what remains is -4 pi times scale,
    // density and r. Damping and cut were switched off just above for this reason.
    EXPECT_NEAR(g[10], -gm.Scale * 12.566371f * gm.Dens * p.R[10], 1e-5f);
    gm.Natoms = 0;
    EXPECT_FALSE(H::Update_Gr_From_Histogram(ft, gm, m.Pairs_PDF, m.Cell_Vectors, g, error));
    gm.Natoms = 8;
    gm.Nkinds = 3;
    // The model now claims a single atom while the histogram still holds codes of pairs from all
    // eight, so the codes must be refused.
    gm.Atoms_Sup.Natoms = 1;
    EXPECT_FALSE(H::Update_Gr_From_Histogram(ft, gm, m.Pairs_PDF, m.Cell_Vectors, g, error));
    EXPECT_NE(error.find("not in the model"), std::string::npos) << error;
  }
}

namespace {
// One damped and broadened pattern and two phases: a triclinic cell of two
// isotropic atoms and an anisotropic one (P -1, so that the images of the
// second atoms are turned), and rock salt.  The peaks are narrow: a pair
// that crosses the distance bound Rmax + 0.5 A as a parameter moves adds
// nothing to the grid.  Codes: the non-atomic parameters
// of the pattern and of phase 1 in list order (1-12), then atom parameters.
void gr_deriv_model(H::Run& r) {
  std::ostringstream console;
  const std::string text =
      std::string("PATTERN_1\nPDF_RANGE 1.0 0.02 7.0\nRADIATION xrays\nDAMP 0.03\nBROAD 0.02\n") +
      "PHASE_1 0.7\nCELL 5.1 6.2 7.3 84 101.5 96\nSPGR P -1\n"
      "ATOM C1 C 0.11 0.23 0.31 0.4 1.0\nATOM O1 O 0.32 0.14 0.27 1.0 1.0\nU_IJ 0.006 0.0045 0.008 0.001 -0.0012 0.0006\n"
      "ATOM N1 N 0.25 0.41 0.08 0.5 0.8\nDELTAS 0.3 0.8\nRCUT 2.6\nSRATIO 0.7\n"
      "PHASE_2 0.3\n" + Rock_Phase;
  ASSERT_TRUE(read_text(r, "grderiv", text, console)) << console.str();
  H::Set_Pair_Weights(r.M);
  H::PDF_Pattern& p = r.M.Pattern[0];
  grid_from_one(p, 301, 7.0f);
  auto& m = r.M;
  // The list has 3 entries for the pattern and 11 for each phase, 25 in all. Codes 1 to 12 cover
  // the pattern and, for phase 1, the fraction, both deltas and the six cell constants.
  m.Nonatomic_Params.Par.assign(static_cast<std::size_t>(3 * m.N_Patt + 11 * m.N_Phases), {});
  m.Nonatomic_Params.NPar = static_cast<int>(m.Nonatomic_Params.Par.size());
  for (int e = 0; e < 12; ++e) m.Nonatomic_Params.Par[static_cast<std::size_t>(e)].Code = e + 1;
  auto& A = m.A[0].Atoms;
  A[0].Coord_Code[0] = 13;
  A[1].Coord_Code[1] = 14;
  A[2].Coord_Code[2] = 15;
  A[2].Occ_Code = 16;
  A[0].Biso_Code = 17;
  A[1].Aniso_Code[0] = 18;
  A[1].Aniso_Code[4] = 19;
  A[1].Aniso_Code[5] = 20;
  for (auto& a : A) {
    // Multipliers of 1 make a derivative column the plain derivative by the parameter, which is
    // what the differences measure.
    a.Coord_Multiplier = {1.0f, 1.0f, 1.0f};
    a.Biso_Multiplier = 1.0f;
    a.Aniso_Multiplier.fill(1.0f);
  }
}
}  // namespace

TEST(Harvend, GrDerivColumnsAgainstCentralDifferences) {
  using K = H::Fit_Kind;
  // The number of refined parameters is a global of the library; it is kept here and put back at
  // the end so that other tests find it unchanged.
  const int keep_count = TELK_Refinement_Codes::Refinable_Count;
  for (const bool qmax : {false, true}) {
    H::Run r;
    gr_deriv_model(r);
    auto& m = r.M;
    ASSERT_EQ(m.N_Phases, 2);
    ASSERT_NE(m.A[0].Atoms[1].Therm_Type, "isotr");
    m.Pattern[0].Use_Qmax = qmax;
    m.Pattern[0].Qmax = 18.0f;
    H::Set_Last_Phase_Fraction(m);
    // Code, the parameter it moves and the step of the differences.
    struct Case { int code; K kind; int atom; float step; };
    const Case cases[] = {
        {1, K::Scale, 0, 0.01f},  {2, K::Qdamp, 0, 0.002f},  {3, K::Qbroad, 0, 0.002f}, {4, K::Fraction, 0, 0.01f},
        {5, K::Delta1, 0, 0.02f}, {6, K::Delta2, 0, 0.02f},  {7, K::Cell_A, 0, 0.004f}, {8, K::Cell_B, 0, 0.004f},
        {9, K::Cell_C, 0, 0.004f}, {10, K::Alpha, 0, 0.05f}, {11, K::Beta, 0, 0.05f},   {12, K::Gamma, 0, 0.05f},
        {13, K::Atom_X, 0, 0.001f}, {14, K::Atom_Y, 1, 0.001f}, {15, K::Atom_Z, 2, 0.001f}, {16, K::Atom_Occ, 2, 0.01f},
        {17, K::Atom_B, 0, 0.02f}, {18, K::Atom_U11, 1, 0.001f}, {19, K::Atom_U13, 1, 0.001f},
        {20, K::Atom_U23, 1, 0.001f},
    };
    const int nr = 20;
    TELK_Refinement_Codes::Refinable_Count = nr;
    const int n = m.Pattern[0].Npts;
    // One row per point and one column per code, with code c in column c - 1.
    TELK_Math_General::Matrix<float> deriv(n, nr);
    H::Calculate_Gr_Deriv(m, &deriv);
    const auto g0 = m.Pattern[0].Gcalc;
    // Without Deriv the same G(r); the tables of the cell angles give the
    // same columns as the cell itself.
    H::Calculate_Gr_Deriv(m);
    EXPECT_EQ(g0, m.Pattern[0].Gcalc);
    for (int f = 0; f < m.N_Phases; ++f) {
      std::array<float, 3> c{}, s{};
      for (std::size_t k = 0; k < 3; ++k) {
        // Cell angles are in degrees. One entry per phase is added, taken from the cells
        // themselves, so using the tables must not change any column beyond rounding.
        c[k] = std::cos(m.Cell[static_cast<std::size_t>(f)].Cell_Ang[k] * 3.14159265f / 180.0f);
        s[k] = std::sin(m.Cell[static_cast<std::size_t>(f)].Cell_Ang[k] * 3.14159265f / 180.0f);
      }
      m.Cos_Angles.push_back(c);
      m.Sin_Angles.push_back(s);
    }
    TELK_Math_General::Matrix<float> tables(n, nr);
    H::Calculate_Gr_Deriv(m, &tables);
    for (int k = 0; k < n; ++k)
      for (int c = 0; c < nr; ++c) EXPECT_NEAR(tables(k, c), deriv(k, c), 1e-4f * (1.0f + std::fabs(deriv(k, c))));
    // Emptied before parameters are moved, as these entries belong to the unmoved cell.
    m.Cos_Angles.clear();
    m.Sin_Angles.clear();
    // The model made again after a move, as the fit does it.
    auto curve = [&] {
      // The order matters: the cell ties first, then the super-cell atoms made from the new model,
      // then the fractions, and last G(r). Only phase index 0 is rebuilt, because the cases below
      // move nothing in the second phase.
      H::Cell_Constraints_By_System(m, 0);
      H::Build_Sup_Atom_List(m, 0);
      H::Set_Last_Phase_Fraction(m);
      H::Calculate_Gr_Deriv(m);
      return m.Pattern[0].Gcalc;
    };
    for (const Case& c : cases) {
      H::Fit_Parameter q(c.kind, 0, 0);
      q.Atom = c.atom;
      float& v = H::Fit_Value(m, q);
      const float v0 = v, hs = c.step;
      std::vector<std::vector<float>> g(4);
      const float at[4] = {v0 + hs, v0 - hs, v0 + 2 * hs, v0 - 2 * hs};
      for (int s = 0; s < 4; ++s) {
        v = at[s];
        g[static_cast<std::size_t>(s)] = curve();
      }
      v = v0;
      float big = 0.0f, worst = 0.0f;
      for (int k = 0; k < n; ++k) {
        const std::size_t e = static_cast<std::size_t>(k);
        // Richardson's combination of the steps h and 2h.
        const double d1 = (g[0][e] - g[1][e]) / (2.0 * hs), d2 = (g[2][e] - g[3][e]) / (4.0 * hs);
        const float d = static_cast<float>((4.0 * d1 - d2) / 3.0);
        big = std::max(big, std::fabs(d));
        // The comparison uses the whole column at once: the worst deviation may reach half a per
        // cent of the largest derivative.
        worst = std::max(worst, std::fabs(d - deriv(k, c.code - 1)));
      }
      EXPECT_GT(big, 0.0f) << c.code;
      EXPECT_LT(worst, 5e-3f * big) << (qmax ? "Qmax " : "") << "code " << c.code << " worst " << worst << " of " << big;
    }
    // Every value back where it was: the same G(r) to rounding.
    const auto g1 = curve();
    for (int k = 0; k < n; ++k) EXPECT_NEAR(g1[static_cast<std::size_t>(k)], g0[static_cast<std::size_t>(k)], 1e-5f);
  }
  TELK_Refinement_Codes::Refinable_Count = keep_count;
}

// The list of 3 + 11 entries has codes on the scale at index 0 and on the fraction at index 3.
// First the count is zero, so the columns must stay at zero although codes are set; then it is 2
// and both columns are filled.
TEST(Harvend, GrDerivWithoutRefinedParametersAndWithOnePhase) {
  const int keep_count = TELK_Refinement_Codes::Refinable_Count;
  H::Run r;
  rock_salt_data(r, 0.9f, 0.03f, 1.2f, 0.01f);
  auto& m = r.M;
  m.Nonatomic_Params.Par.assign(14, {});
  m.Nonatomic_Params.Par[0].Code = 1;  // scale
  m.Nonatomic_Params.Par[3].Code = 2;  // fraction of the only phase
  const int n = m.Pattern[0].Npts;
  // No refined parameter: the columns stay as they came.
  TELK_Refinement_Codes::Refinable_Count = 0;
  TELK_Math_General::Matrix<float> deriv(n, 2);
  H::Calculate_Gr_Deriv(m, &deriv);
  for (int k = 0; k < n; ++k) EXPECT_TRUE(deriv(k, 0) == 0.0f && deriv(k, 1) == 0.0f) << k;
  // With one phase the fraction column holds the phase's G(r) before scale
  // and damping, the scale column G(r) before the scale.
  TELK_Refinement_Codes::Refinable_Count = 2;
  H::Calculate_Gr_Deriv(m, &deriv);
  const auto& p = m.Pattern[0];
  for (int k = 0; k < n; k += 25) {
    const std::size_t e = static_cast<std::size_t>(k);
    // The Gaussian damping of the pattern. Gcalc divided by the scale gives the scale column, and
    // divided by scale and damping together it gives the fraction column.
    const float env = std::exp(-0.5f * (p.Qdamp * p.R[e]) * (p.Qdamp * p.R[e]));
    EXPECT_NEAR(deriv(k, 0), p.Gcalc[e] / p.Scalef, 1e-5f * (1.0f + std::fabs(p.Gcalc[e])));
    EXPECT_NEAR(deriv(k, 1), p.Gcalc[e] / (p.Scalef * env), 1e-5f * (1.0f + std::fabs(p.Gcalc[e])));
  }
  TELK_Refinement_Codes::Refinable_Count = keep_count;
}

// A refinement run: the conditions are read and listed whether or not a
// parameter carries a code, and a faulty code line is shown while the run
// goes on with the codes read before it.
TEST(Harvend, RunListsItsConditionsAndGoesOnAfterAFaultyCodeLine) {
  const std::string dir = work_dir();
  {
    // The inner block closes the data file before a run opens it. It holds 201 points from 1.0 to
    // 5.0 with a deviation of 0.02, the same range as on the PDF_RANGE line.
    std::ofstream obs(dir + "runobs.gr");
    obs << "##### start data\n#L r G dr dG\n";
    for (int i = 0; i <= 200; ++i) obs << 1.0 + 0.02 * i << " " << std::sin(1.0 + 0.02 * i) << " 0.0 0.02\n";
  }
  const std::string head = "PATTERN_1 1.0\nRADIATION X\nPDF_RANGE 1.0 0.02 5.0\nPDFGETFILE " + dir +
                           "runobs.gr\nPDFFORMAT pdfgui\nPHASE_1 1.0\n" + Rock_Phase;
  struct Case {
    std::string tail;
    int status;
    std::vector<std::string> listed, shown;
  };
  // The first case has conditions but no code and still lists them. The second has a number that
  // cannot be read and ends with status 1. The third has one good and one unknown name: the
  // message is shown, Scalef_01 is refined and the run finishes.
  const Case cases[] = {
      {"lsq_conditions\n corrmax 70\nend\n", 0,
       {" => CONDITIONS of refinement:", "      Number of free parameters:   0", "      Output correlations higher than   70%"},
       {"no free parameters"}},
      {"lsq_conditions\n tol abc\nend\n", 1, {}, {"lsq_conditions"}},
      {"GVARY Scalef_01 nothing_01\n", 0,
       {"      Number of free parameters:   1", "    Scalef_01:"},
       {" =>  NonAtomic label not found for Scalef_01 nothing_01", " => Harvend Finished!"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A number in the name gives each case its own files, so a listing left by the case before
    // cannot satisfy a check.
    const std::string code = dir + "run" + std::to_string(++n);
    std::ofstream(code + ".tkr") << head << c.tail;
    std::istringstream in("\n\n");
    std::ostringstream out;
    EXPECT_EQ(H::Harvend_Main({code}, in, out), c.status) << out.str();
    std::ifstream f(code + "_pdf.out");
    const std::string listing((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The line feed in front ties each expected text to the start of a line.
    for (const auto& l : c.listed) EXPECT_NE(listing.find("\n" + l), std::string::npos) << l << "\n" << listing;
    for (const auto& l : c.shown) EXPECT_NE(out.str().find(l), std::string::npos) << l << "\n" << out.str();
  }
}

// Without a GVARY or lsq_conditions line (VARY lines alone included) a run
// on observed data fits nothing: phase 1 is calculated on the data's grid,
// the pairs file is written and no refined file, CIF or VESTA file.
TEST(Harvend, NoFitAskedForCalculatesPhaseOneAgainstTheData) {
  namespace fs = std::filesystem;
  const std::string dir = work_dir();
  {
    std::ofstream obs(dir + "nofit.gr");
    obs << "##### start data\n#L r G dr dG\n";
    for (int i = 0; i <= 100; ++i) obs << 1.0 + 0.04 * i << " " << std::sin(1.0 + 0.04 * i) << " 0.0 0.02\n";
  }
  const std::string head = "PATTERN_1 1.0\nRADIATION X\nPDF_RANGE 1.0 0.04 5.0\nPDFGETFILE " + dir +
                           "nofit.gr\nPDFFORMAT pdfgui\nPHASE_1 1.0\n" + Rock_Phase;
  // Both tails must behave alike: a VARY line frees a parameter but does not ask for a fit.
  for (const std::string tail : {"", "VARY biso Na1\n"}) {
    const std::string code = dir + (tail.empty() ? "nofit_none" : "nofit_vary");
    std::ofstream(code + ".tkr") << head << tail;
    std::istringstream in("\n\n");
    std::ostringstream out;
    ASSERT_EQ(H::Harvend_Main({code}, in, out), 0) << out.str();
    EXPECT_NE(out.str().find(" => NO parameter to refine!, putting refinement=.false.\n"), std::string::npos) << out.str();
    std::ifstream f(code + "_pdf.out");
    const std::string listing((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(listing.find("\n\n => NO parameter to refine!, Just a calculation will be performed to compare with experiment ...\n"),
              std::string::npos) << listing;
    // The absence of this heading in the listing shows that no refinement cycle was started,
    // beyond what the message says.
    EXPECT_EQ(listing.find("GLOBAL ITERATION"), std::string::npos);
    EXPECT_TRUE(fs::exists(code + "_pairs.lst"));
    EXPECT_FALSE(fs::exists(code + "_new.tkr"));
    EXPECT_FALSE(fs::exists(code + ".cif"));
    EXPECT_FALSE(fs::exists(code + ".vesta"));
    // The profile keeps the observed G(r) beside the calculated one.
    std::ifstream prf(code + ".prf");
    int n = 0;
    bool calculated = false;
    for (std::string l; std::getline(prf, l);) {
      std::istringstream is(l);
      float x = 0, g = 0, s = 0, c = 0;
      // Headings are passed over: a data line begins with a blank and gives four numbers, r,
      // observed, sigma and calculated.
      if (l.size() < 3 || l[0] != ' ' || !(is >> x >> g >> s >> c)) continue;
      EXPECT_NEAR(g, std::sin(x), 1e-4) << l;
      // A single calculated value away from zero is enough to show that the model was evaluated;
      // its fit to the sine curve is of no interest here.
      calculated = calculated || std::fabs(c) > 1e-3f;
      ++n;
    }
    EXPECT_EQ(n, 101);
    EXPECT_TRUE(calculated);
  }
}

// A run stopped by bad input exits 1, says why and leaves the listing of an
// earlier run as it was.
TEST(Harvend, BadInputReplacesNoListing) {
  const std::string good = std::string("PATTERN_1\nRADIATION neutrons\nPHASE_1 1.0\n") + Rock_Phase;
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    // Replaces the first occurrence in a copy of the good file. The text to replace must be
    // present, since replace throws when find returns no position.
    return t.replace(t.find(from), from.size(), to);
  };
  std::string binary(600, '\0');
  // 37 is odd, so the first 256 steps pass through all byte values, zero and line ends included.
  // The content is odd but the same on every run.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 37) % 256);
  const std::pair<std::string, std::string> cases[] = {
      {"", "Error reading the TKR file!"},
      {edit("F m -3 m", "Q 9 zz"), "the space group is not known (line 5: SPGR Q 9 zz)"},
      {edit("neutrons", "electrons"), "Unknown radiation type"},
      {edit("RADIATION neutrons", "RADIATION neutrons\nDAMP abc"), "DAMP abc"},
      {good + "SPHSIZE 50.0\n", "SPHSIZE"},
      {binary, "Error reading the TKR file!"},
      {"data_x\n_cell_length_a 5.6\nloop_\n_atom_site_label\n_atom_site_fract_x\nNa 0\n", "Error reading the TKR file!"},
  };
  const std::string code = work_dir() + "stopped";
  for (const auto& [text, message] : cases) {
    std::ofstream(code + ".tkr", std::ios::binary) << text;
    // The old listing is put in place before each run, and its text is compared afterwards. That
    // catches a run that opens the output before it has accepted the input.
    std::ofstream(code + "_pdf.out") << "earlier listing\n";
    std::istringstream in("\n");
    std::ostringstream out;
    EXPECT_EQ(H::Harvend_Main({code, "calc"}, in, out), 1) << message;
    EXPECT_NE(out.str().find(message), std::string::npos) << message << "\n" << out.str();
    std::ifstream f(code + "_pdf.out");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()), "earlier listing\n")
        << message;
  }
}

// The non-atomic list as the module offers it: three entries per pattern,
// eleven per phase, in that order, with room for more.
TEST(Harvend, NonAtomicParameterNamesAndStartValues) {
  H::Run r;
  std::ostringstream console;
  const std::string text = std::string("PATTERN_1\nPDF_RANGE 1 0.02 8\nSCALE_FACTOR 0.7\nPATTERN_2\nPDF_RANGE 1 0.02 8\n") +
                           "PHASE_1 1.0\n" + Rock_Phase + "PHASE_2 1.0\n" + Rock_Phase + "PHASE_3 2.0\n" +
                           "CELL 4.6 4.6 2.96 90 90 90\nSPGR P 42/m n m\nATOM Ti1 Ti 0 0 0 0.4 0.125\n";
  ASSERT_TRUE(read_text(r, "names", text, console)) << console.str();
  // 45 is the room asked for; 39 entries are in use, 2 * 3 for the patterns and 3 * 11 for the
  // phases.
  H::Init_Param_Names(r.M, 45);
  const auto& list = r.M.Nonatomic_Params;
  ASSERT_EQ(list.NPar, 39);
  ASSERT_EQ(list.Par.size(), 45u);
  EXPECT_EQ(list.Par[0].Name, "Scalef_01");
  EXPECT_FLOAT_EQ(list.Par[0].Value, 0.7f);
  EXPECT_EQ(list.Par[5].Name, "Qbroad_02");
  // Counted from 0, phase 3 begins at 6 + 22 = 28 with its fraction; two deltas follow, and the a
  // axis is at 31. Index 38 is the last of its eleven entries.
  EXPECT_EQ(list.Par[31].Name, "Cell-a_03");  // entry 6 + 22 + 4
  EXPECT_FLOAT_EQ(list.Par[31].Value, 4.6f);
  EXPECT_EQ(list.Par[38].Name, "Sharpf_03");
  EXPECT_EQ(list.Par[6].Name, "xfract_01");
  // The phase numbers 1, 1 and 2 sum to 4, so the first fraction is 0.25 and the last is 1 - 0.25
  // - 0.25 = 0.5.
  EXPECT_FLOAT_EQ(list.Par[6].Value, 0.25f);
  EXPECT_FLOAT_EQ(list.Par[28].Value, 0.5f);  // the last phase: 1 less the others
  for (const auto& p : list.Par) EXPECT_EQ(p.Code, 0);
  ASSERT_EQ(r.M.Cos_Angles.size(), 3u);
  EXPECT_NEAR(r.M.Cos_Angles[2][2], 0.0f, 1e-6f);
  EXPECT_NEAR(r.M.Sin_Angles[2][2], 1.0f, 1e-6f);
}

namespace {
// A run of harvend on code.tkr (rock salt, one pattern with the given
// lines) in the test's folder; the console and the exit status.
int run_harvend(const std::string& code, const std::string& pattern_lines, std::string& console) {
  const std::string path = work_dir() + code;
  std::ofstream(path + ".tkr") << "PATTERN_1\nRADIATION neutrons\n" << pattern_lines << "PHASE_1 1.0\n" << Rock_Phase;
  // Two empty lines are supplied as console input, and the caller receives all console text for
  // its own checks.
  std::istringstream in("\n\n");
  std::ostringstream out;
  const int status = H::Harvend_Main({path}, in, out);
  console = out.str();
  return status;
}
// The r and sigma columns of a profile file.
std::vector<std::array<float, 2>> prf_points(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::array<float, 2>> pts;
  for (std::string l; std::getline(in, l);) {
    std::istringstream is(l);
    float r = 0, g = 0, s = 0;
    // Lines that start with a blank and give three numbers count as points; the observed value is
    // read just to reach the sigma behind it.
    if (l.size() > 2 && l[0] == ' ' && (is >> r >> g >> s)) pts.push_back({r, s});
  }
  return pts;
}
}  // namespace

TEST(Harvend, ObservedDataFilesThroughARun) {
  const std::string dir = work_dir();
  // PDFgui, two columns: r 1.0 .. 3.0; the point at 1.0 lies below the range
  // and the one at 2.6 ends the reading, so the text after it is never read.
  // Both take part in the floor of the estimated deviations.
  {
    std::ofstream f(dir + "two.gr");
    f << "# header\n#### start data\n";
    for (int i = 0; i <= 20; ++i) f << 1.0 + 0.1 * i << ' ' << (i == 0 ? -4.0 : i == 16 ? 6.0 : 1.0 + 0.01 * i) << '\n';
    f << "end of the data\n";
  }
  std::string console;
  ASSERT_EQ(run_harvend("gr_two", "PDFGETFILE " + dir + "two.gr\nPDFFORMAT pdfgui\nPDF_RANGE 1.1 0.1 2.5\n", console), 0)
      << console;
  const auto pts = prf_points(dir + "gr_two.prf");
  ASSERT_EQ(pts.size(), 15u);
  EXPECT_NEAR(pts.front()[0], 1.1f, 1e-4);
  EXPECT_NEAR(pts.back()[0], 2.5f, 1e-4);
  // The estimate starts from a floor one per cent of the spread below the smallest value: -4 -
  // 0.01 * (6 + 4) = -4.1. The first point kept has G = 1.01 and so a sigma of 0.05 * 5.11 =
  // 0.2555. Without the two outer points the floor would be about 1.
  const float floor = -4.0f - 0.01f * 10.0f;
  EXPECT_NEAR(pts[0][1], 0.05f * (1.01f - floor), 1e-5);
  EXPECT_NEAR(pts[14][1], 0.05f * (1.15f - floor), 1e-5);
  // A free table is read whole: a line past the range that cannot be read
  // is still reported, and the run goes on.
  {
    std::ofstream f(dir + "table.dat");
    f << "# r G s\n";
    for (int i = 0; i <= 20; ++i) f << 1.0 + 0.1 * i << ' ' << 1.0 + 0.01 * i << " 0.02\n";
    // The number with two points cannot be read, and its r of 3.1 lies beyond the range. In the
    // pdfgui case above, reading had stopped before such a line.
    f << "3.1 1..2 0.02\n";
  }
  ASSERT_EQ(run_harvend("gr_table", "PDFGETFILE " + dir + "table.dat\nPDFFORMAT free\nPDF_RANGE 1.1 0.1 2.5\n", console), 0)
      << console;
  EXPECT_NE(console.find("junk line: 3.1 1..2 0.02"), std::string::npos) << console;
  EXPECT_EQ(prf_points(dir + "gr_table.prf").size(), 15u);
  // XYSIGMA needs 30 lines after its first data line.
  for (int n : {30, 31}) {
    std::ofstream f(dir + "short.xy");
    f << "# r G s\n";
    for (int i = 0; i < n; ++i) f << 1.0 + 0.1 * i << " 0.5 0.01\n";
    // Closed by hand because f is still in scope when the run opens the file; rows left in its
    // buffer would be missing.
    f.close();
    const int status = run_harvend("xy_short", "PDFGETFILE " + dir + "short.xy\nPDFFORMAT xysigma\n", console);
    EXPECT_EQ(status, n == 30 ? 1 : 0) << n << console;
    EXPECT_EQ(console.find("fewer than 30 lines after the first data line") != std::string::npos, n == 30) << console;
  }
  // The first data line gives an XYSIGMA file its columns: three, and a
  // later line of two is refused; two, and a later third column is not read.
  for (int first : {3, 2}) {
    std::ofstream f(dir + "cols.xy");
    for (int i = 0; i < 40; ++i) {
      f << 1.0 + 0.1 * i << ' ' << 1.0 + 0.01 * i;
      if ((first == 3) != (i == 20)) f << " 0.5";
      f << '\n';
    }
    f.close();
    const int status = run_harvend("xy_cols", "PDFGETFILE " + dir + "cols.xy\nPDFFORMAT xysigma\n", console);
    if (first == 3) {
      EXPECT_EQ(status, 1);
      EXPECT_NE(console.find("line 21: expected r, G(r) and its sigma"), std::string::npos) << console;
    } else {
      ASSERT_EQ(status, 0) << console;
      const auto xy = prf_points(dir + "xy_cols.prf");
      ASSERT_EQ(xy.size(), 40u);
      // For two columns the sigma is the square root of G above the floor. The values run from 1.0
      // to 1.39, so the floor is 0.9961, and the row with G = 1.2 gets 0.4516 and not the 0.5
      // written in its third column.
      EXPECT_NEAR(xy[20][1], std::sqrt(1.2f - (1.0f - 0.01f * 0.39f)), 1e-5);
    }
  }
  // After a "##### start data" marker every line has four columns.
  {
    std::ofstream f(dir + "four.gr");
    f << "##### start data\n#L r G dr dG\n1.0 0.5 0 0.01\n1.1 0.6\n1.2 0.5 0 0.01\n";
  }
  EXPECT_EQ(run_harvend("gr_four", "PDFGETFILE " + dir + "four.gr\n", console), 1);
  EXPECT_NE(console.find("line 4: expected r, G(r), dr and dG"), std::string::npos) << console;
  // An empty XYSIGMA file: the allocation message, then the refusal; a table
  // of no data lines says so, one whose rows lie outside the range does not.
  std::ofstream(dir + "empty.xy").close();
  EXPECT_EQ(run_harvend("xy_empty", "PDFGETFILE " + dir + "empty.xy\nPDFFORMAT xysigma\n", console), 1);
  EXPECT_NE(console.find("     Attempt to allocate PDF_Pattern with 0-dimension \n"), std::string::npos) << console;
  std::ofstream(dir + "heads.dat") << "# r G\n; none\n";
  EXPECT_EQ(run_harvend("tab_heads", "PDFGETFILE " + dir + "heads.dat\nPDFFORMAT free\n", console), 1);
  EXPECT_NE(console.find("didn''t read everything"), std::string::npos) << console;
  // Uses the table written earlier in this test, whose r values end near 3, with a range from 5 to
  // 6. Rows were read but none is kept, so the run fails without the message about an incomplete
  // reading.
  EXPECT_EQ(run_harvend("tab_out", "PDFGETFILE " + dir + "table.dat\nPDFFORMAT free\nPDF_RANGE 5 0.1 6\n", console), 1);
  EXPECT_EQ(console.find("didn''t read everything"), std::string::npos) << console;
  EXPECT_NE(console.find("  => Finished reading the file '" + dir + "table.dat'"), std::string::npos) << console;
  // A file that cannot be opened.
  EXPECT_EQ(run_harvend("gr_none", "PDFGETFILE " + dir + "none.gr\n", console), 1);
  EXPECT_NE(console.find(" => Error opening the file: " + dir + "none.gr\n => Program terminated!"), std::string::npos)
      << console;
}
