// The database of physically irreducible representations on small files
// written here: reading and its faults, unpacking, the copy, exact
// translations, irrep matrices of operators, the self-test, the irreps
// block and the console dialogue.
#include <gtest/gtest.h>

#include <complex>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tests/support/work_dir.h"
#include "tools/representations/gkirenza_document.h"
#include "tools/representations/pir_database.h"

namespace {

namespace P = TELK_Pir_Data;
namespace CS = TELK_Crystallographic_Symmetry;
using test_support::file_text;
using test_support::WorkDir;

// ---- Writing fixture records
std::string op16(const std::string& xyz, int d) {
  // R and t come from the parsed text. The rows go out scaled by d so that fractions become
  // integers, with a last row of 0 0 0 d. With d = 2, "-x,y+1/2,-z" gives -2 0 0 0, 0 2 0 1, 0 0
  // -2 0, 0 0 0 2. The translation is rounded because it is a floating value, so d must be a
  // multiple of its denominator: a quarter needs d = 4, as d = 2 would turn it into a half.
  CS::IMat3 R{};
  CS::Vec3 t{};
  CS::Read_Xsym(xyz, 1, R, t, false);
  std::ostringstream o;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) o << ' ' << d * R[i][j];
    o << ' ' << std::lround(d * t[i]);
  }
  o << " 0 0 0 " << d << '\n';
  return o.str();
}

// One record in the order in which text() prints it. ops and mats run in parallel, so mats needs
// an entry for each operator, and each entry lists its matrix row by row. tvec is shared by the
// operators of the record and is needed when the k-vector has parameters, because the reader then
// expects a translation 4-vector after the operator.
struct Rec {
  int n;
  std::string sg, label;
  int dim, arms;
  std::string kspec;  // the k-vector integers
  std::vector<std::string> ops;
  std::vector<std::string> mats;  // per operator, the D x D values
  std::string tvec;               // after every operator when not empty
  int d = 2;                      // denominator of the operator matrices
  int nk = 1, type = 1;
};
Rec R(int n, std::string sg, std::string label, int dim, int arms, std::string kspec, std::vector<std::string> ops,
      std::vector<std::string> mats, std::string tvec = "", int d = 2) {
  return Rec{n, sg, label, dim, arms, kspec, ops, mats, tvec, d, 1, 1};
}

// The header is nine values: number, a constant 1, the quoted group and label, dimension, type,
// arms, number of k-vectors and number of operators. The last one comes from ops.size(), so it
// cannot disagree with the operators that follow. Several fault messages tested below depend on
// this one-line-per-item layout for their line numbers.
std::string text(const Rec& r) {
  std::ostringstream o;
  o << r.n << " 1 '" << r.sg << "' '" << r.label << "' " << r.dim << ' ' << r.type << ' ' << r.arms << ' ' << r.nk
    << ' ' << r.ops.size() << '\n'
    << r.kspec << '\n';
  for (std::size_t g = 0; g < r.ops.size(); ++g) {
    o << op16(r.ops[g], r.d);
    if (!r.tvec.empty()) o << r.tvec << '\n';
    o << r.mats[g] << '\n';
  }
  return o.str();
}

// Sixteen integers for one k-vector, in four groups of three numerators and a denominator. The
// first group is the constant part, the other three the coefficients of the three parameters. "1 0
// 0 2" in front thus means (1/2, 0, 0), and a group of zeros adds nothing, its zero denominator
// included.
const std::string kG = "0 0 0 1  0 0 0 0  0 0 0 0  0 0 0 0";
// Each parameter feeds one component, so the parameters (0.1, 0.2, 0.3) give k = (0.1, 0.2, 0.3).
// Such a k is not fixed, which is why the records using it carry a tvec.
const std::string kGeneral = "0 0 0 1  1 0 0 1  0 1 0 1  0 0 1 1";
const std::string kHead = "Physically irreducible representations (test)\nsecond line\nthird line\n";

// P1 (records 1-9), P-1 (10-26), P2_1/m (212-243), C2/m (244-270).
std::vector<Rec> fixture() {
  const std::vector<std::string> pm1 = {"x,y,z", "-x,-y,-z"};
  const std::vector<std::string> p21m = {"x,y,z", "-x,y+1/2,-z", "-x,-y,-z", "x,-y+1/2,z"};
  const std::vector<std::string> c2m = {"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"};
  // The matrices are consistent with the operators, which the self-test relies on. For Y1 the
  // screw axis has [[0, 1], [-1, 0]], whose square is minus the unit matrix. The screw applied
  // twice is the translation by b, and at k = (0, 1/2, 0) its phase is cos(pi) = -1, so both sides
  // agree.
  return {
      R(1, "P1", "GM1", 1, 1, kG, {"x,y,z"}, {"1"}),
      R(2, "P1", "GP1", 2, 1, kGeneral, {"x,y,z"}, {"1 0 0 1"}, "0 0 0 1"),
      R(10, "P-1", "GM1+", 1, 1, kG, pm1, {"1", "1"}),
      R(11, "P-1", "GM1-", 1, 1, kG, pm1, {"1", "-1"}),
      R(12, "P-1", "X1+", 1, 1, "1 0 0 2  0 0 0 0  0 0 0 0  0 0 0 0", pm1, {"1", "1"}),
      R(13, "P-1", "X1-", 1, 1, "1 0 0 2  0 0 0 0  0 0 0 0  0 0 0 0", pm1, {"1", "-1"}),
      R(14, "P-1", "GP1", 2, 2, kGeneral, pm1, {"1 0 0 1", "1 0 0 -1"}, "0 0 0 1"),
      R(212, "P21/m", "GM1+", 1, 1, kG, p21m, {"1", "1", "1", "1"}),
      R(213, "P21/m", "GM2-", 1, 1, kG, p21m, {"1", "1", "-1", "-1"}),
      R(216, "P21/m", "Y1", 2, 1, "0 1 0 2  0 0 0 0  0 0 0 0  0 0 0 0", p21m,
       {"1 0 0 1", "0 1 -1 0", "1 0 0 -1", "0 -1 -1 0"}),
      R(244, "C2/m", "GM1+", 1, 1, kG, c2m, {"1", "1", "1", "1"}),
      R(245, "C2/m", "Y1+", 1, 1, "1 0 0 1  0 0 0 0  0 0 0 0  0 0 0 0", c2m, {"1", "1", "1", "1"}),
  };
}

// The order of the records is free, since the store places them by their number. Tests therefore
// append extra records at the end, such as number 3 after 245.
std::string database(const std::vector<Rec>& recs) {
  std::string s = kHead;
  for (const Rec& r : recs) s += text(r);
  return s;
}

// The temporary stream is closed at the end of the statement, so the file is complete before the
// next call opens it. Binary mode keeps the line ends as written.
void write(const std::string& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// The operator takes the same route through op16 as the fixture records, so it can be compared
// entry by entry with an unpacked one. That holds only for equal denominators, hence the default
// of 2 as in Rec.
P::Opmatrix opm(const std::string& xyz, int d = 2) {
  std::istringstream in(op16(xyz, d));
  P::Opmatrix M{};
  for (auto& row : M)
    for (int& x : row) in >> x;
  return M;
}

// Replaces PIR_data.txt in the current directory, and the empty directory argument makes the
// reader look there. A caller needs a WorkDir first. The global store afterwards reflects this
// text alone.
bool read_text(const std::string& s) {
  write("PIR_data.txt", s);
  return P::pir_data_read("");
}

TEST(PirData, ReadingAndItsFaults) {
  WorkDir w("pir");
  EXPECT_FALSE(P::pir_data_read("no/such/dir"));
  EXPECT_NE(P::Err_Pir_Mess.find("no/such/dir/PIR_data.txt"), std::string::npos) << P::Err_Pir_Mess;

  ASSERT_TRUE(read_text(kHead));  // header lines only: an empty store
  // The store has its full number of slots even when no record was read, so a record n can be
  // looked up at n - 1 without a size check and an unfilled one is told by its zero operator
  // count.
  EXPECT_EQ(P::pir_store.records.size(), 10294u);
  EXPECT_TRUE(P::pir_store.matrix_store.empty());

  // A header that is not nine values ends the reading; what came before stays.
  ASSERT_TRUE(read_text(database(fixture()) + "garbage here\n" + text(fixture()[0])));
  // Record 216 sits at index 215. Labels are padded with blanks to 8 characters and group symbols
  // to 10, so comparisons with the stored strings must include the blanks.
  EXPECT_EQ(P::pir_store.records[215].ir_label, "Y1      ");
  EXPECT_EQ(P::pir_store.records[215].sg_symbol, "P21/m     ");
  EXPECT_TRUE(P::pir_store.records[0].k_fixed);
  EXPECT_FALSE(P::pir_store.records[1].k_fixed);
  EXPECT_EQ(P::pir_store.records[1].op_tvector[0], (P::Tvector{0, 0, 0, 1}));

  // A directory without its separator gets one.
  std::filesystem::create_directory("suite");
  write("suite/PIR_data.txt", database(fixture()));
  EXPECT_TRUE(P::pir_data_read("suite")) << P::Err_Pir_Mess;
  EXPECT_TRUE(P::pir_data_read("suite/"));

  // Faults name the file and the line; the store is left empty.
  struct Bad {
    std::string tail, message;
  };
  const std::string rec = "1 1 'P1' 'GM1' 1 1 1 1 1\n" + kG + "\n" + op16("x,y,z", 1);
  const std::vector<Bad> bad = {
      {rec + "0.3\n", "Error in pir_data_constant: value of x not found. PIR_data.txt, line 7"},
      {rec, "PIR_data.txt, line 6: 1 matrix elements of operator 1 of record 1 expected before the end"},
      {rec + "x\n", "PIR_data.txt, line 7: 1 matrix elements"},
      {"10295 1 'P1' 'GM1' 1 1 1 1 1\n", "line 4: the record number 10295 lies outside 1-10294"},
      {"1 1 'P1' 'GM1' 49 1 1 1 1\n", "line 4: record 1: a dimension 1-48"},
      {"1 1 'P1' 'GM1' 1 1 1 0 1\n", "line 4: record 1: a dimension 1-48"},
      {"1 1 'P1' 'GM1' 1 1 1 1 1\n0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 200\n",
       "line 5: the integer 200 of the k-vectors of record 1 lies outside -128..127"},
      {"1 1 'P1' 'GM1' 1 1 1 1 1\n0 0 0 1 1 0 0 1 0 0 0 0 0 0 0 0\n" + op16("x,y,z", 1) + "1\n",
       "line 7: the translation 4-vector of operator 1 of record 1 expected"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(read_text(kHead + b.tail)) << b.tail;
    EXPECT_NE(P::Err_Pir_Mess.find(b.message), std::string::npos) << P::Err_Pir_Mess;
    // Earlier readings in this test filled record 1, so a zero count shows that the failed reading
    // cleared the store and left no old data behind.
    EXPECT_EQ(P::pir_store.records[0].n_operators, 0);
  }

  // Values over several lines, commas, and the rest of a last line ignored.
  ASSERT_TRUE(read_text(kHead + "1,1,'P1','GM1',\n3 1 1 1 1 extra\n0 0 0 1 0 0 0 0\n0 0 0 0 0 0 0 0\n" +
                        op16("x,y,z", 1) + "0.86602 0.00005 -1\n0 1 0 0 0 0.5 9 9 9\n"))
      << P::Err_Pir_Mess;
  // The array is larger than the 3 x 3 matrix and filled with 7, so an entry written outside the
  // leading block would show. The file values are matched to constants with some tolerance:
  // 0.86602 becomes the single-precision value of 0.8660254 and 0.00005 becomes 0. The nine
  // elements end at 0.5, and the three nines after it are dropped.
  P::Matrix<double> m(48, 48, 7.0);
  ASSERT_TRUE(P::irr_data_unpack_irmatrix_pointoperator(1, 1, m, 48));
  EXPECT_EQ(m(0, 0), 0.8660253882408142);
  EXPECT_EQ(m(0, 1), 0.0);
  EXPECT_EQ(m(2, 2), 0.5);
  EXPECT_EQ(m(0, 3), 7.0);  // outside the leading block: kept
  EXPECT_EQ(m(3, 0), 7.0);
  // The store keeps an index into the table of constants for each element, not the value:
  // 0.8660254 is index 8 and zero is index 1.
  EXPECT_EQ(P::pir_store.matrix_store[0], 8);
  EXPECT_EQ(P::pir_store.matrix_store[1], 1);
}

TEST(PirData, ConstantsAndUnpackingLimits) {
  WorkDir w("pir");
  int index = 0;
  double x = -0.18301;
  // The first argument gives the direction: 0 looks up the index of a value, 1 the value of an
  // index. The value -0.18301 is rounded and still finds its entry. Going back, the result is the
  // single-precision constant widened to double, hence the cast in the comparison below.
  ASSERT_TRUE(P::pir_data_constant(0, index, x));
  EXPECT_EQ(index, 17);
  index = 10;
  ASSERT_TRUE(P::pir_data_constant(1, index, x));
  EXPECT_EQ(x, static_cast<double>(0.7071068f));
  x = 0.3;
  EXPECT_FALSE(P::pir_data_constant(0, index, x));
  EXPECT_EQ(P::Err_Pir_Mess, "Error in pir_data_constant: value of x not found.");

  ASSERT_TRUE(read_text(database(fixture())));
  P::Opmatrix M{};
  ASSERT_TRUE(P::pir_data_unpack_operatormatrix(212, 2, M));
  EXPECT_EQ(M, opm("-x,y+1/2,-z"));
  struct Case {
    int ir, op, nr;
    std::string message;
  };
  // The limits just outside the valid range: record numbers 0 and 10295, operators 0 and 5 of a
  // record with four, and an array size of 1 for a matrix of dimension 2. The last one does not
  // concern the operator matrix, which has a fixed size, so it is left out of the second check.
  for (const Case& c : std::vector<Case>{{0, 1, 2, "irnumber"}, {10295, 1, 2, "irnumber"}, {212, 0, 2, "opnumber"},
                                         {212, 5, 2, "opnumber"}, {216, 1, 1, "nr"}}) {
    P::Matrix<double> m;
    EXPECT_FALSE(P::irr_data_unpack_irmatrix_pointoperator(c.ir, c.op, m, c.nr));
    EXPECT_EQ(P::Err_Pir_Mess, "Error in irr_data_unpack_irmatrix_pointoperator: invalid value of " + c.message);
    if (c.message != "nr") {
      EXPECT_FALSE(P::pir_data_unpack_operatormatrix(c.ir, c.op, M));
      EXPECT_EQ(P::Err_Pir_Mess, "Error in pir_data_unpack_operatormatrix: invalid value of " + c.message);
    }
  }
}

TEST(PirData, CopyIsReadBackAsTheDatabase) {
  WorkDir w("pir");
  auto recs = fixture();
  std::string big;  // 8 x 8: lines cut at 80 characters
  // Index i runs through the 8 x 8 matrix row by row, so i % 9 == 0 picks the diagonal. With 64
  // values of five decimals the matrix cannot fit on one line of 80 characters, and the copy has
  // to break it.
  for (int i = 0; i < 64; ++i) big += i % 9 == 0 ? "-0.5 " : "0.8660254 ";
  recs.push_back(R(3, "P1", "BIG", 8, 1, kG, {"x,y,z"}, {big}));
  ASSERT_TRUE(read_text(database(recs)));
  ASSERT_TRUE(P::pir_data_write_copy());
  const std::string copy = file_text("PIR_data2.txt");
  EXPECT_EQ(copy.substr(0, copy.find('\n')),
            "Physically Irreducible Representations of the 230 Crystallographic Space Groups");
  EXPECT_NE(copy.find("\n  216   1 'P21/m     ' 'Y1      '  2  1  1  1  4\n"), std::string::npos);
  EXPECT_NE(copy.find("\n 1 0 0 1\n"), std::string::npos);
  // Integral matrices are copied as plain integers, others with five decimals. The rounded 0.86603
  // has to be matched to the same constant again when the copy is read, or the comparison below
  // would fail.
  EXPECT_NE(copy.find("\n -0.50000 0.86603 0.86603"), std::string::npos);
  // A record that was not filled is written too, with blank names and zero counts. The reading
  // below has to succeed with such records present.
  EXPECT_NE(copy.find("\n10294   0 '          ' '        '  0  0  0  0  0\n"), std::string::npos);
  std::istringstream lines(copy);
  for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 80u) << l;

  // A full copy of the store, since the next reading overwrites the global one.
  P::Pir_Store before = P::pir_store;
  std::filesystem::rename("PIR_data2.txt", "PIR_data.txt");
  ASSERT_TRUE(P::pir_data_read("")) << P::Err_Pir_Mess;
  EXPECT_EQ(P::pir_store.matrix_store.size(), before.matrix_store.size());
  for (const Rec& r : recs) {
    const P::Pir_Record& a = P::pir_store.records[r.n - 1];
    const P::Pir_Record& b = before.records[r.n - 1];
    EXPECT_EQ(a.ir_label, b.ir_label);
    EXPECT_EQ(a.op_tvector, b.op_tvector);
    EXPECT_EQ(a.k_fixed, b.k_fixed);
    // k at (0.1, 0.2, 0.3), worked out by hand from the record's integers.
    const std::map<std::string, std::array<double, 3>> k_of = {{kG, {0, 0, 0}},
                                                               {kGeneral, {0.1, 0.2, 0.3}},
                                                               {"1 0 0 2  0 0 0 0  0 0 0 0  0 0 0 0", {0.5, 0, 0}},
                                                               {"0 1 0 2  0 0 0 0  0 0 0 0  0 0 0 0", {0, 0.5, 0}},
                                                               {"1 0 0 1  0 0 0 0  0 0 0 0  0 0 0 0", {1, 0, 0}}};
    ASSERT_EQ(k_of.count(r.kspec), 1u) << r.n;
    const auto k_read = P::pir_data_kvector(r.n, 1, {0.1, 0.2, 0.3});
    // The access functions work on the global store only, so the earlier one is swapped in to ask
    // it the same question. Each swap needs its partner, otherwise the rest of the loop would
    // compare the wrong stores.
    std::swap(P::pir_store, before);
    const auto k_before = P::pir_data_kvector(r.n, 1, {0.1, 0.2, 0.3});
    std::swap(P::pir_store, before);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(k_read[i], k_of.at(r.kspec)[i], 1e-12) << r.n << " " << r.label << " component " << i;
      EXPECT_NEAR(k_before[i], k_of.at(r.kspec)[i], 1e-12) << r.n << " " << r.label << " component " << i;
    }
    for (int g = 1; g <= a.n_operators; ++g) {
      P::Matrix<double> ma, mb;
      P::Opmatrix oa{}, ob{};
      ASSERT_TRUE(P::irr_data_unpack_irmatrix_pointoperator(r.n, g, ma, a.dimension));
      ASSERT_TRUE(P::pir_data_unpack_operatormatrix(r.n, g, oa));
      std::swap(P::pir_store, before);
      ASSERT_TRUE(P::irr_data_unpack_irmatrix_pointoperator(r.n, g, mb, a.dimension));
      ASSERT_TRUE(P::pir_data_unpack_operatormatrix(r.n, g, ob));
      std::swap(P::pir_store, before);
      EXPECT_EQ(ma, mb);
      EXPECT_EQ(oa, ob);
    }
  }
}

TEST(PirData, ExactTranslationsAndOperators) {
  struct Case {
    P::Tvector in, out;
  };
  // The last element is the common denominator, and the four numbers are divided by their greatest
  // common divisor: 2 for (2, 4, 6, 8), 3 for (-3, 6, 0, 9) with the sign kept. The zero vector
  // has no divisor to divide by and must come back unchanged.
  for (const Case& c : std::vector<Case>{{{0, 0, 0, 4}, {0, 0, 0, 1}},
                                         {{2, 4, 6, 8}, {1, 2, 3, 4}},
                                         {{0, 0, 0, 0}, {0, 0, 0, 0}},
                                         {{-3, 6, 0, 9}, {-1, 2, 0, 3}}}) {
    P::Tvector r{};
    P::pir_data_reduce(c.in, r);
    EXPECT_EQ(r, c.out);
  }
  P::Tvector s{};
  // Results are exact and reduced: 1/2 + 1/4 = 3/4 and 0 + 1/4 = 1/4 give (3, 1, 0, 4). Below, the
  // matrix row (1, 1, 0) takes (1/2, 1/2, 0) to 1 and the row (-1, 1, 0) takes it to 0, so the
  // denominator falls from 2 to 1.
  P::pir_data_add_tvector({1, 0, 0, 2}, {1, 1, 0, 4}, s);
  EXPECT_EQ(s, (P::Tvector{3, 1, 0, 4}));
  P::pir_data_subtract_tvector({1, 0, 0, 2}, {1, 1, 0, 2}, s);
  EXPECT_EQ(s, (P::Tvector{0, -1, 0, 2}));
  P::pir_data_transform_tvector({{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}, {1, 1, 0, 2}, s);
  EXPECT_EQ(s, (P::Tvector{1, 0, 0, 1}));
  P::Opmatrix ab{};
  // The two half translations add up to a whole b, which is kept and not taken modulo the lattice,
  // because the irrep matrix needs its phase. The product comes back reduced, so the expected
  // operator is written with denominator 1.
  P::pir_data_multiply_opmatrices(opm("-x,y+1/2,-z"), opm("-x,y+1/2,-z"), ab);
  EXPECT_EQ(ab, opm("x,y+1,z", 1));
}

// The complex transform is unitary in every case, and the unit matrix for a
// single-arm real record; the pieces land where the halves and quarters say.
TEST(PirData, ComplexTransform) {
  WorkDir w("pir");
  ASSERT_TRUE(read_text(database(fixture())));
  using cd = std::complex<double>;
  // The record is changed in place. The cases set only the dimension and the counts that steer the
  // transform, so its stored matrices no longer fit and must not be used in this test.
  P::Pir_Record& r = P::pir_store.records[0];
  struct Case {
    int D, nk, arms, type;
  };
  for (const Case& c : {Case{2, 1, 1, 1}, Case{2, 1, 1, 2}, Case{4, 1, 2, 1}, Case{8, 2, 4, 3}}) {
    r.dimension = c.D, r.n_kvectors = c.nk, r.star_arms = c.arms, r.ir_type = c.type;
    P::Matrix<cd> T, H(c.D, c.D, {0, 0}), TH;
    // The array size is one more than the dimension, to check that T takes the size asked for.
    // Only the leading D x D block is then multiplied with its conjugate transpose, which must
    // give the unit matrix.
    ASSERT_TRUE(P::pir_data_complex_transform(1, T, c.D + 1)) << P::Err_Pir_Mess;
    EXPECT_EQ(T.rows(), c.D + 1);
    for (int i = 0; i < c.D; ++i)
      for (int j = 0; j < c.D; ++j) H(i, j) = std::conj(T(j, i));
    P::pir_data_matmul_complex(T, H, TH, c.D, c.D, c.D);
    for (int i = 0; i < c.D; ++i)
      for (int j = 0; j < c.D; ++j) EXPECT_NEAR(std::abs(TH(i, j) - cd(i == j ? 1 : 0, 0)), 0.0, 1e-12) << c.D << c.type;
  }
  const double s = 1 / std::sqrt(2.0);
  r.dimension = 2, r.n_kvectors = 1, r.star_arms = 1, r.ir_type = 2;  // halves exchanged
  P::Matrix<cd> T;
  ASSERT_TRUE(P::pir_data_complex_transform(1, T, 2));
  EXPECT_EQ(T, (P::Matrix<cd>{{cd(0, s), cd(s, 0)}, {cd(0, -s), cd(s, 0)}}));
  r.dimension = 4, r.n_kvectors = 1, r.star_arms = 2, r.ir_type = 1;  // quarters 2 and 4 exchanged
  ASSERT_TRUE(P::pir_data_complex_transform(1, T, 4));
  // With dimension 4 each quarter is one row, so the exchanged quarters 2 and 4 are the indices 1
  // and 3. The mixed pair has the entries i/sqrt(2) and 1/sqrt(2).
  EXPECT_EQ(T(1, 3), cd(s, 0));
  EXPECT_EQ(T(3, 3), cd(s, 0));
  EXPECT_EQ(T(1, 1), cd(0, s));
  // Three rows cannot be halved or quartered, so the call fails although the array is large
  // enough. With an array size of 2 the matrix does not fit at all, and the message names nr.
  r.dimension = 3;
  EXPECT_FALSE(P::pir_data_complex_transform(1, T, 4));
  EXPECT_FALSE(P::pir_data_complex_transform(1, T, 2));
  EXPECT_EQ(P::Err_Pir_Mess, "Error in pir_data_complex_transform: invalid value of nr");
  EXPECT_FALSE(P::pir_data_complex_transform(0, T, 4));
  EXPECT_EQ(P::Err_Pir_Mess, "Error in pir_data_complex_transform: invalid value of irnumber");
}

TEST(PirData, MatrixOfAnOperator) {
  WorkDir w("pir");
  ASSERT_TRUE(read_text(database(fixture())));
  const P::Kparams p{0.1, 0.2, 0.3};
  P::Matrix<double> m;
  // A stored operator itself: the stored matrix.
  ASSERT_TRUE(P::pir_data_get_irmatrix(216, p, opm("-x,y+1/2,-z"), m, 2));
  // The parameters p have no effect here because the k of record 216 is fixed.
  EXPECT_EQ(m, (P::Matrix<double>{{0, 1}, {-1, 0}}));
  // One lattice translation further: cos(pi) at k = (0, 1/2, 0), in a bigger array.
  ASSERT_TRUE(P::pir_data_get_irmatrix(216, p, opm("-x,y+3/2,-z"), m, 4));
  // The operator differs from the stored one by (0, 1, 0), whose phase at k = (0, 1/2, 0) is -1,
  // so each element of the stored matrix changes sign. Outside the 2 x 2 block the 4 x 4 array is
  // filled with zeros.
  EXPECT_EQ(m, (P::Matrix<double>{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
  // C centring: (1/2, 1/2, 0) is a lattice translation with the phase of k = (1, 0, 0).
  ASSERT_TRUE(P::pir_data_get_irmatrix(245, p, opm("x+1/2,y+1/2,z"), m, 1));
  // The phase is cos(2 pi * 1 * 1/2) = -1. At Gamma, in the next call, the same centring
  // translation has the phase 1.
  EXPECT_DOUBLE_EQ(m(0, 0), -1.0);
  ASSERT_TRUE(P::pir_data_get_irmatrix(244, p, opm("-x+1/2,-y+1/2,-z"), m, 1));
  EXPECT_DOUBLE_EQ(m(0, 0), 1.0);
  // (1/2, 0, 0) is neither a whole translation nor the C centring, so it has no phase. The next
  // faults are a rotation the group does not hold and an empty record, which has no group symbol
  // to take the centring from.
  EXPECT_FALSE(P::pir_data_get_irmatrix(245, p, opm("x+1/2,y,z"), m, 1));
  EXPECT_EQ(P::Err_Pir_Mess, "Error in pir_data_get_irmatrix: translational part of operator is invalid");
  EXPECT_FALSE(P::pir_data_get_irmatrix(212, p, opm("y,x,z"), m, 1));
  EXPECT_EQ(P::Err_Pir_Mess, "Error in pir_data_get_irmatrix: operator not found");
  EXPECT_FALSE(P::pir_data_get_irmatrix(20, p, opm("x,y,z"), m, 1));  // a record not filled
  EXPECT_EQ(P::Err_Pir_Mess, "Error in pir_data_get_irmatrix: centering type not found");
  // A k with parameters: the phases follow them, with the operator's own vector.
  ASSERT_TRUE(P::pir_data_get_irmatrix(2, p, opm("x+1,y,z"), m, 2));
  // One step along x turns by 2 pi * 0.1, and the pair of conjugate waves becomes the real
  // rotation [[cos, sin], [-sin, cos]]. At a first parameter of 0.25 the angle is a quarter turn,
  // so the element (0, 1) is 1.
  const double c = std::cos(2 * M_PI * 0.1), s = std::sin(2 * M_PI * 0.1);
  EXPECT_NEAR(m(0, 0), c, 1e-12);
  EXPECT_NEAR(m(0, 1), s, 1e-12);
  EXPECT_NEAR(m(1, 0), -s, 1e-12);
  ASSERT_TRUE(P::pir_data_get_irmatrix(2, {0.25, 0, 0}, opm("x+1,y,z"), m, 2));
  EXPECT_NEAR(m(0, 1), 1.0, 1e-12);
  // A fixed k: the parameters change nothing.
  P::Matrix<double> m2;
  // Inversion in X1+ has the matrix 1, and the extra step along x at k = (1/2, 0, 0) contributes
  // cos(pi) = -1. The first parameter 0.7 would give another value if it were used.
  ASSERT_TRUE(P::pir_data_get_irmatrix(12, {0.7, 0.1, 0}, opm("-x+1,-y,-z"), m2, 1));
  EXPECT_DOUBLE_EQ(m2(0, 0), -1.0);
  // The last element is the denominator of the translation, so zero is refused before anything is
  // computed.
  EXPECT_FALSE(P::pir_data_get_irmatrix_translation(12, p, {1, 0, 0, 0}, m2, 1));
  EXPECT_EQ(P::Err_Pir_Mess, "Error in pir_data_get_irmatrix_translation: invalid value of tvector(4)");
  EXPECT_FALSE(P::pir_data_get_irmatrix_translation(216, p, {1, 0, 0, 1}, m2, 1));
  EXPECT_EQ(P::Err_Pir_Mess, "Error in pir_data_get_irmatrix_translation: invalid value of nr");
}

TEST(PirData, SelfTestOfTheMultiplicationTable) {
  WorkDir w("pir");
  auto recs = fixture();
  // Y1 with one sign changed in the matrix of the screw axis. Its square is now plus the unit
  // matrix, while the translation by b still has the phase -1, so the products no longer agree.
  recs.push_back(R(217, "P21/m", "BAD", 2, 1, "0 1 0 2  0 0 0 0  0 0 0 0  0 0 0 0",
                  {"x,y,z", "-x,y+1/2,-z", "-x,-y,-z", "x,-y+1/2,z"},
                  {"1 0 0 1", "0 1 1 0", "1 0 0 -1", "0 -1 -1 0"}));
  ASSERT_TRUE(read_text(database(recs)));
  for (const Rec& r : fixture()) EXPECT_TRUE(P::pir_data_test_multiplication_table(r.n)) << r.n << P::Err_Pir_Mess;
  EXPECT_FALSE(P::pir_data_test_multiplication_table(217));
  // Searching backwards from position 0 finds only a match at the very start, so this checks the
  // beginning of the message and leaves its end free.
  EXPECT_EQ(P::Err_Pir_Mess.rfind("Error in pir_data_test_multiplication_table: IR matrices do not have the same "
                                  "multiplication table as the operators",
                                  0),
            0u);
}

TEST(PirData, CompactSymbolsAndGroupNumbers) {
  struct Case {
    std::string text, compact;
    int number;
  };
  // Blanks matter before they are removed: "4 21 2" becomes 42_12 with a plain fourfold axis, but
  // "42 21 2" becomes 4_22_12. A number goes through the same rule, 14 to 1_4, and is still
  // recognised. Long settings, lower-case lattice letters and numbers above 230 give 0, which
  // means no group.
  for (const Case& c : std::vector<Case>{{"P 21/c", "P2_1/c", 14},
                                         {"P21/c", "P2_1/c", 14},
                                         {"14", "1_4", 14},
                                         {"P 4/m m m", "P4/mmm", 123},
                                         {"P -1", "P-1", 2},
                                         {"F d -3 m", "Fd-3m", 227},
                                         {"P 4 21 2", "P42_12", 90},
                                         {"P 42 21 2", "P4_22_12", 94},
                                         {"P4232", "P4_232", 208},
                                         {"I a -3 d", "Ia-3d", 230},
                                         {"P 1 21/c 1", "P12_1/c1", 0},
                                         {"p 21/c", "p2_1/c", 0},
                                         {"231", "2_31", 0},
                                         {"  ", "", 0}}) {
    EXPECT_EQ(text::rtrim(P::pir_data_compact_symbol(c.text)), c.compact) << c.text;
    EXPECT_EQ(P::pir_data_group_number(c.text), c.number) << c.text;
  }
}

// ok and written are separate results. A request that selects nothing is no fault and leaves ok
// true with written false. A fault gives false for both and its text in message.
struct Block {
  bool ok = false, written = false;
  std::string text, message;
};
Block block(const std::string& sg, std::array<float, 3> k, bool ext = false, const std::string& dir = "") {
  Block b;
  // Starting with false makes each call read the database of its own directory again, so a call is
  // not served by what an earlier one left in the store.
  bool loaded = false;
  std::ostringstream o;
  b.ok = P::pir_data_write_irreps(o, dir, sg, k, loaded, b.written, ext);
  b.text = o.str();
  b.message = P::Err_Pir_Mess;
  return b;
}

TEST(PirData, IrrepsBlock) {
  WorkDir w("pir");
  auto recs = fixture();
  // Ia-3d: the identity and the vector representation at Gamma, and a record
  // of the six-arm star of (1/2, 1/2, 0) for the extended little group.
  CS::Space_Group_Type G;
  CS::Set_SpaceGroup("I a -3 d", G);
  ASSERT_FALSE(CS::Symm_Error_Flag);
  // The translations of this group contain quarters, so these three records use the denominator 4
  // in place of the default 2.
  Rec a1 = R(10259, "Ia-3d", "GM1+", 1, 1, kG, {}, {}, "", 4), t1 = R(10260, "Ia-3d", "GM4-", 3, 1, kG, {}, {}, "", 4);
  Rec n6 = R(10280, "Ia-3d", "N1", 6, 6, "1 1 0 2  0 0 0 0  0 0 0 0  0 0 0 0", {}, {}, "", 4);
  // Twice Num_Ops takes in the operators with inversion, 48 in all. The vector representation is
  // the rotation matrix itself, row by row. N1 gets a 6 x 6 unit matrix for each operator (i % 7
  // == 0 is its diagonal), which is enough to check how its block is cut.
  for (int g = 0; g < G.Num_Ops * 2; ++g) {
    std::string s;
    CS::Get_SymSymbI(G.SymOp[g].Rot, G.SymOp[g].Tr, s);
    for (Rec* r : {&a1, &t1, &n6}) r->ops.push_back(s);
    a1.mats.push_back("1");
    std::string v, e;
    for (const auto& row : G.SymOp[g].Rot)
      for (int x : row) v += std::to_string(x) + " ";
    for (int i = 0; i < 36; ++i) e += i % 7 == 0 ? "1 " : "0 ";
    t1.mats.push_back(v);
    n6.mats.push_back(e);
  }
  // push_back copies, so the records are added only after the loop has filled them. a1 and t1 stay
  // usable and supply operators and matrices again further down.
  recs.push_back(a1);
  recs.push_back(t1);
  recs.push_back(n6);
  // The records of one group at another k listing fewer operators.
  recs.push_back(R(246, "C2/m", "Z1", 1, 1, "0 0 1 2  0 0 0 0  0 0 0 0  0 0 0 0", {"x,y,z"}, {"1"}));
  recs.push_back(R(247, "C2/m", "Z2", 1, 1, "0 0 1 2  0 0 0 0  0 0 0 0  0 0 0 0", {"x,y,z", "-x,y,-z"}, {"1", "-1"}));
  // A matrix with halves.
  recs.push_back(R(3, "P1", "HALF", 2, 1, "1 1 1 2  0 0 0 0  0 0 0 0  0 0 0 0", {"x,y,z"}, {"0.5 -0.8660254 1 0"}));
  write("PIR_data.txt", database(recs));

  Block b = block("P 21/m", {0, 0.5, 0});
  ASSERT_TRUE(b.ok && b.written) << b.message;
  // One list of operators serves all irreps. The header counts 4 operators and 1 irrep of
  // dimension 2, and under each operator comes one matrix line per irrep, row by row.
  EXPECT_EQ(b.text,
            "! Put the number of operators, irreps and dimensions of each irrep   P 21/m\n"
            "FULL_GROUP_IR    4   1  2\n"
            "SG_SYMM: x,y,z\nIRREPR#1(Y1):    1  0  0  1\n"
            "SG_SYMM: -x,y+1/2,-z\nIRREPR#1(Y1):    0  1 -1  0\n"
            "SG_SYMM: -x,-y,-z\nIRREPR#1(Y1):    1  0  0 -1\n"
            "SG_SYMM: x,-y+1/2,z\nIRREPR#1(Y1):    0 -1 -1  0\n");
  // The same range by number and by a compact symbol; other settings and lower case write nothing.
  const std::string by_number = block("11", {0, 0.5, 0}).text;
  // The first line repeats the symbol as the caller gave it, so only the text after it can be
  // equal.
  EXPECT_EQ(by_number.substr(by_number.find('\n')), b.text.substr(b.text.find('\n')));
  EXPECT_TRUE(block("P21/m", {0, 0.5, 0}).written);
  for (const char* other : {"P 1 21/m 1", "p 21/m", "", "-x,-y,z"}) {
    b = block(other, {0, 0.5, 0});
    EXPECT_TRUE(b.ok && !b.written && b.text.empty()) << other;
  }
  // Two records at Gamma; k off by 0.002 in sum selects nothing.
  b = block("P -1", {0, 0, 0});
  EXPECT_NE(b.text.find("FULL_GROUP_IR    2   2  1  1\nSG_SYMM: x,y,z\nIRREPR#1(GM1+):    1\nIRREPR#2(GM1-):    1\n"
                        "SG_SYMM: -x,-y,-z\nIRREPR#1(GM1+):    1\nIRREPR#2(GM1-):   -1\n"),
            std::string::npos)
      << b.text;
  EXPECT_NE(block("P 1", {0.0005f, 0.0004f, 0}).text.find("(GM1)"), std::string::npos);
  // The deviations are summed over the components: 0.0005 + 0.0004 still selects Gamma, 0.001 +
  // 0.001 does not. The check looks for GM1 and not for an empty text, because P1 also has a
  // record with a general k.
  EXPECT_EQ(block("P 1", {0.001f, 0.001f, 0}).text.find("(GM1)"), std::string::npos);
  // Not integral: 10 characters with 5 decimals.
  b = block("P 1", {0.5, 0.5, 0.5});
  EXPECT_NE(b.text.find("IRREPR#2(HALF):     0.50000  -0.86603   1.00000   0.00000\n"), std::string::npos) << b.text;
  // One arm, k not -k: the extended little group keeps the dimension.
  b = block("P 1", {0.1f, 0.2f, 0.3f}, true);
  EXPECT_NE(b.text.find("EXTENDED_LITTLE_GROUP    1   1  2\n"), std::string::npos) << b.text << b.message;
  // Six arms, k equivalent to -k: dimension 6 becomes 1, its leading block.
  b = block("I a -3 d", {0.5, 0.5, 0}, true);
  ASSERT_TRUE(b.written) << b.message;
  // The dimension is divided by the six arms, 6 / 6 = 1. No factor for -k remains, as k and -k
  // differ by (1, 1, 0), a reciprocal lattice vector of the body-centred lattice.
  EXPECT_NE(b.text.find("EXTENDED_LITTLE_GROUP   48   1  1\nSG_SYMM: x,y,z\nIRREPR#1(N1):    1\n"), std::string::npos)
      << b.text.substr(0, 300);
  b = block("Ia-3d", {0, 0, 0});
  EXPECT_NE(b.text.find("FULL_GROUP_IR   48   2  1  3\n"), std::string::npos);
  EXPECT_NE(b.text.find("SG_SYMM: -x+1/2,-y,z+1/2\nIRREPR#1(GM1+):    1\nIRREPR#2(GM4-):   -1  0  0  0 -1  0  0  0  1\n"),
            std::string::npos)
      << b.text.substr(0, 600);
  // Faults: a group whose records are not indexed, records that do not make
  // one block, a dimension the arms do not divide, no database.
  b = block("P 21/c", {0, 0, 0});
  EXPECT_FALSE(b.ok || b.written);
  // Unlike the unknown symbols above, this text names a group that is recognised, so having no
  // records for it is reported as a fault.
  EXPECT_NE(b.message.find("space group 14 (P2_1/c) are not indexed"), std::string::npos) << b.message;
  b = block("C 2/m", {0, 0, 0.5});
  EXPECT_FALSE(b.ok || b.written);
  // Z1 has one operator and Z2 two at the same k. A block has a single operator list, so the
  // counts must agree.
  EXPECT_NE(b.message.find("record 247 of space group 12 (C2/m) lists 2 operators"), std::string::npos) << b.message;
  write("suite_t1.txt", "");
  auto recs2 = recs;
  // Replaces the last record by one of dimension 3 with six arms at the k of N1. The changed
  // database goes to a directory of its own, so that the first one stays in place for the calls
  // that follow.
  recs2.back() = R(10281, "Ia-3d", "N2", 3, 6, "1 1 0 2  0 0 0 0  0 0 0 0  0 0 0 0", a1.ops, t1.mats, "", 4);
  std::filesystem::create_directory("s2");
  write("s2/PIR_data.txt", database(recs2));
  b = block("I a -3 d", {0.5, 0.5, 0}, true, "s2");
  EXPECT_FALSE(b.ok || b.written);
  EXPECT_NE(b.message.find("the dimension 3 of irrep N2 (record 10281) is not a multiple of 6"), std::string::npos)
      << b.message;
  b = block("P -1", {0, 0, 0}, false, "none");
  EXPECT_FALSE(b.ok || b.written);
  EXPECT_NE(b.message.find("none/PIR_data.txt"), std::string::npos);

  // The database is read once: with loaded set it is not read again.
  bool loaded = false, written = false;
  std::ostringstream o;
  ASSERT_TRUE(P::pir_data_write_irreps(o, "", "P -1", {0, 0, 0}, loaded, written));
  EXPECT_TRUE(loaded && written);
  std::filesystem::remove("PIR_data.txt");
  // The file is gone, so this call succeeds only by using the store that the first call filled.
  // Another group can be asked for, since the store holds the whole database.
  ASSERT_TRUE(P::pir_data_write_irreps(o, "", "P 21/m", {0, 0.5, 0}, loaded, written));
  EXPECT_TRUE(written);
}

TEST(PirData, ConsoleDialogue) {
  WorkDir w("pir");
  write("PIR_data.txt", database(fixture()));
  const auto here = std::filesystem::current_path().string();
  ASSERT_TRUE(platform::set_env("ZANDROVI", here));  // no separator at its end
  // Answers are given as lines, one for each prompt, and the status is returned together with
  // everything printed.
  auto run = [](const std::string& answers, std::string& out) {
    std::istringstream in(answers);
    std::ostringstream o;
    const int st = P::pir_data_smb_dialogue(in, o);
    out = o.str();
    return st;
  };
  std::string out;
  // An empty line at the first prompt is the normal end. The output file has been created by then
  // and is left empty.
  EXPECT_EQ(run("\n", out), 0);
  EXPECT_EQ(file_text("smb_file.smb"), "");
  EXPECT_EQ(out, " => Enter the space Group (HM-symbol or number): ");

  EXPECT_EQ(run("P -1\n0.5 0 0\nFI\n2\n0 0 0\nELGX\n\n", out), 0) << out;
  EXPECT_NE(out.find(" Irrep#    1: GM1+     Dimension:  1 k-vector:   0.0000  0.0000  0.0000\n"), std::string::npos);
  // The number counts within the group: GP1 is record 14 and P-1 starts at 10, so it is irrep 5.
  // Its k has free parameters, and the listing shows it at the fixed sample values 0.123, 0.456,
  // 0.321.
  EXPECT_NE(out.find(" Irrep#    5: GP1      Dimension:  2 k-vector:   0.1230  0.4560  0.3210\n"), std::string::npos);
  EXPECT_NE(out.find(" => Star of +/-K : \n    k 1:   0.5000  0.0000  0.0000\n =>  Irrep(X1+     )\n"
                     "  1  x,y,z\n        P(R)-matrix:   1.00000\n  D(g={R|v})-matrix:   1.00000\n"),
            std::string::npos)
      << out;
  const auto x1 = out.find(" =>  Irrep(X1+");  // the star once, before the first record
  // The next "k 1:" after the first irrep must lie beyond the prompt for the next group, so X1-
  // does not print the star again.
  EXPECT_GT(out.find("    k 1:", x1), out.find("Enter the space Group", x1));
  const std::string smb = file_text("smb_file.smb");
  EXPECT_EQ(smb.substr(0, smb.find("SG_SYMM")),
            "  SPACE GROUP SYMBOL: P-1\n"
            "! Put the number of operators, irreps and dimensions of each irrep   P -1\n"
            "FULL_GROUP_IR    2   2  1  1\n");
  // The first line shows the group found, the second the text that was typed, here the number 2.
  EXPECT_NE(smb.find("  SPACE GROUP SYMBOL: P-1\n! Put the number of operators, irreps and dimensions of each irrep   2\n"
                     "EXTENDED_LITTLE_GROUP    2   2  1  1\n"),
            std::string::npos)
      << smb;
  // Elg is the full group; a k without records ends after the listing.
  EXPECT_EQ(run("P 21/m\n0 0.5 0\nElg\n", out), 0);
  EXPECT_NE(file_text("smb_file.smb").find("FULL_GROUP_IR    4   1  2"), std::string::npos);
  EXPECT_EQ(run("P 21/m\n0.3 0 0\nFI\n", out), 0);
  EXPECT_EQ(file_text("smb_file.smb"), "  SPACE GROUP SYMBOL: P2_1/m\n");
  // End of input at a prompt ends the dialogue with the file complete.
  EXPECT_EQ(run("P 21/m\n0 0.5 0\nFI\nP -1\n0 0 0\n", out), 0);
  EXPECT_NE(out.find(" => End of input: the dialogue ends"), std::string::npos);
  EXPECT_EQ(file_text("smb_file.smb").find("FULL_GROUP_IR    4   1  2"), 105u) << file_text("smb_file.smb");
  // The last line is 26 characters long, so the file ends with it: the input stopped before the
  // kind of representation was given and no block was started.
  EXPECT_EQ(file_text("smb_file.smb").rfind("  SPACE GROUP SYMBOL: P-1\n"),
            file_text("smb_file.smb").size() - 26);
  // A group not indexed, and an unreadable k: a message and status 1.
  EXPECT_EQ(run("P 21/c\n", out), 1);
  EXPECT_NE(out.find("space group 14 (P2_1/c) are not indexed"), std::string::npos);
  EXPECT_EQ(run("P -1\nx y z\n", out), 1);
  EXPECT_NE(out.find("Error reading the propagation vector"), std::string::npos);
  ASSERT_TRUE(platform::set_env("ZANDROVI", here + "/none"));
  EXPECT_EQ(run("P -1\n", out), 1);
  EXPECT_NE(out.find("none/PIR_data.txt"), std::string::npos);
}

TEST(PirData, FrontEndFileWithTheBlock) {
  WorkDir w("pir");
  std::filesystem::create_directory("suite");
  write("suite/PIR_data.txt", database(fixture()));
  Gkirenza::Document d;
  d.title = "test";
  d.spg_text = "P 21/m";
  d.k = {0, 0.5, 0};
  d.bz_label = "Y";
  d.full_reps = d.extended = true;  // the full group wins
  // Directory, loaded flag and message. The link is passed by pointer, so later calls find loaded
  // set and use the store again.
  Gkirenza::Database_Link db{"suite", false, ""};
  auto l = Gkirenza::Input_File_Lines(d, &db);
  ASSERT_GE(l.size(), 14u);
  EXPECT_EQ(l[1], "SPGR  P 21/m");
  EXPECT_EQ(l[3], "FULL_GROUP_IR    4   1  2");
  EXPECT_EQ(l[12], "KVEC   0.0000  0.5000  0.0000 Y ");
  EXPECT_TRUE(db.loaded && db.message.empty());
  d.full_reps = false;
  EXPECT_EQ(Gkirenza::Input_File_Lines(d, &db)[3], "EXTENDED_LITTLE_GROUP    4   1  2");
  d.spg_text = "P 21/c";
  l = Gkirenza::Input_File_Lines(d, &db);
  // The warning replaces the block, and the reason is put in the link's message. The document
  // lines are still produced, so a database fault does not cost the user the input file.
  EXPECT_EQ(l[2], "! Warning! The writing of the Irreps from the database PIR_data failed! ");
  EXPECT_NE(db.message.find("14 (P2_1/c)"), std::string::npos);
  Gkirenza::Database_Link none{"nowhere", false, ""};
  d.spg_text = "P 21/m";
  ASSERT_TRUE(Gkirenza::Write_Input_File(d, "a.smb", nullptr, &none));
  EXPECT_NE(file_text("a.smb").find("SPGR  P 21/m\n! Warning!"), std::string::npos);
  EXPECT_NE(none.message.find("nowhere/PIR_data.txt"), std::string::npos);
}

}  // namespace

namespace {

// A real database in the suite directory, when someone has put one there:
// read whole, every record passes the self-test.
TEST(PirData, RealDatabaseWhenPresent) {
  const std::string dir = platform::get_env("ZANDROVI").value_or("");
  // An unset variable is treated like an empty one, and either skips the test, as does a directory
  // without the file.
  if (dir.empty() || !std::filesystem::exists(std::filesystem::path(dir) / "PIR_data.txt"))
    GTEST_SKIP() << "no PIR_data.txt in the suite directory";
  ASSERT_TRUE(P::pir_data_read(dir)) << P::Err_Pir_Mess;
  int filled = 0;
  for (int n = 1; n <= P::Max_Records; ++n) {
    if (P::pir_store.records[n - 1].n_operators == 0) continue;
    ++filled;
    EXPECT_TRUE(P::pir_data_test_multiplication_table(n)) << P::Err_Pir_Mess;
  }
  // Without this check a database that left every record empty would pass, since the loop would
  // skip them all.
  EXPECT_GT(filled, 0);
}

}  // namespace
