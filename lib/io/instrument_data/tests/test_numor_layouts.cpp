// Every layout fixture of scripts/generate/numor-fixtures reads into the values written.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "lib/io/instrument_data/instrument_data.h"

namespace {

using namespace TELK_Instrument_Data;

// Runs the numor readers on small data files and compares the filled records with lists of
// expected values. An Expect holds one such list: load fills it from tab-separated lines, nums
// gives the numbers of one line and columns those of a repeated key. The parametrised tests read a
// fixture, compare the fields shared by the record types through check_common and then the
// matrices through check_matrix_columns. The other tests cover frame selection, header-only
// reading, refused names and damaged files. The error flag and message live outside the records
// and a later read can change them, so they are checked right after the call.
struct Expect {
  std::multimap<std::string, std::string> v;
  // A missing key gives an empty string, from which nums makes an empty vector, while std::stoi
  // throws on it. Repeated keys belong to columns, since find picks just one entry.
  std::string text(const std::string& k) const {
    auto it = v.find(k);
    return it == v.end() ? std::string() : it->second;
  }
  bool has(const std::string& k) const { return v.count(k) > 0; }
  std::vector<double> nums(const std::string& k) const { return parse(text(k)); }
  static std::vector<double> parse(const std::string& s) {
    std::istringstream in(s);
    std::vector<double> out;
    for (double x; in >> x;) out.push_back(x);
    return out;
  }
  std::vector<std::vector<double>> columns(const std::string& k) const {
    std::vector<std::vector<double>> out;
    auto [a, b] = v.equal_range(k);
    for (; a != b; ++a) out.push_back(parse(a->second));
    return out;
  }
};

std::string path_of(const std::string& name) { return std::string(TELK_TEST_DATA_DIR) + "/" + name; }

Expect load(const std::string& name) {
  Expect e;
  std::ifstream in(path_of(name + ".expect"));
  for (std::string l; std::getline(in, l);) {
    // Only the first tab splits key from value, so later tabs stay in the value; a line without a
    // tab is skipped.
    const auto tab = l.find('\t');
    if (tab != std::string::npos) e.v.emplace(l.substr(0, tab), l.substr(tab + 1));
  }
  // An absent or empty list would leave the has() checks with nothing to compare, so it counts as
  // a failure.
  EXPECT_FALSE(e.v.empty()) << name;
  return e;
}

void near(double want, double got, const std::string& what) {
  EXPECT_NEAR(got, want, 1e-6 * std::max(1.0, std::fabs(want))) << what;
}

// Compares just the leading values the fixture lists: with three of them and N = 5 the last two
// elements go unchecked. A list longer than N ends this helper before got is read past its end,
// and the caller carries on.
template <size_t N>
void check_array(const Expect& e, const std::string& k, const std::array<float, N>& got) {
  if (!e.has(k)) return;
  const auto want = e.nums(k);
  ASSERT_LE(want.size(), N) << k;
  for (size_t i = 0; i < want.size(); ++i) near(want[i], got[i], k + "(" + std::to_string(i + 1) + ")");
}

template <class Num>
void check_common(const Expect& e, const Num& n) {
  EXPECT_EQ(n.Numor, std::stoi(e.text("numor")));
  EXPECT_EQ(n.Instrm, e.text("instrm"));
  EXPECT_EQ(n.Header, e.text("header"));
  EXPECT_EQ(n.Title, e.text("title"));
  if (e.has("scan_type")) {
    EXPECT_EQ(n.Scan_Type, e.text("scan_type"));
  }
  const std::pair<const char*, int> ints[] = {{"principal_angle", n.Principal_Angle}, {"num_angles", n.Num_Angles},
                                              {"num_frames", n.Num_Frames},           {"num_pixels", n.Num_Pixels},
                                              {"calc_angle_type", n.Calc_Angle_Type}};
  for (const auto& [k, v] : ints)
    if (e.has(k)) {
      EXPECT_EQ(v, std::stoi(e.text(k))) << k;
    }
  if (e.has("int_values")) {
    const auto w = e.nums("int_values");
    for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(n.Int_Values[i], static_cast<int>(w[i])) << "Int_Values " << i;
  }
  if (e.has("wave")) near(e.nums("wave")[0], n.Wave, "wave");
  check_array(e, "conditions", n.Conditions);
  check_array(e, "scans", n.Scans);
}

// Each entry of cols starts with a 1-based frame number, followed by the values from row 0 on: {2,
// 7, 8} expects m(0, 1) = 7 and m(1, 1) = 8. With order given, the column is the frame's position
// in that list instead.
void check_matrix_columns(const std::vector<std::vector<double>>& cols, const Matrix<float>& m, const char* what,
                          const std::vector<int>* order = nullptr) {
  for (size_t c = 0; c < cols.size(); ++c) {
    const auto& w = cols[c];
    const int frame = static_cast<int>(w[0]);
    int j = frame - 1;
    if (order) {
      j = -1;
      // The search runs to the end, so a repeated frame is matched with its last column: frame 6
      // in {6, 1, 6, 4} gives j = 2. A frame that is not in the list keeps j = -1 and is skipped.
      for (size_t s = 0; s < order->size(); ++s)
        if ((*order)[s] == frame) j = static_cast<int>(s);
      if (j < 0) continue;
    }
    ASSERT_LT(j, m.cols()) << what;
    ASSERT_LE(static_cast<int>(w.size()) - 1, m.rows()) << what;
    for (size_t r = 1; r < w.size(); ++r)
      near(w[r], m(static_cast<int>(r - 1), j), std::string(what) + " row " + std::to_string(r) + " frame " +
                                                    std::to_string(frame));
  }
}

class PowderLayouts : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(PowderLayouts, ReadsTheValuesWritten) {
  const auto [name, instrm] = GetParam();
  const Expect e = load(name);
  Powder_Numor_Type n;
  Read_Powder_Numor(path_of(std::string(name) + ".num"), instrm, n);
  if (e.has("error")) {
    EXPECT_TRUE(Err_Instrument_Data);
    EXPECT_EQ(Err_Instrument_Data_Mess, e.text("error"));
  } else {
    ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  }
  // A fixture that expects an error still lists header fields, and these have to match as well.
  // The time, monitor and matrix checks are left out in that case.
  check_common(e, n);
  if (e.has("error")) return;
  near(e.nums("time")[0], n.Time, "time");
  near(e.nums("monitor")[0], n.Monitor, "monitor");
  check_matrix_columns(e.columns("pfv"), n.Per_Frame_Values, "Per_Frame_Values");
  const auto counts = e.columns("counts");
  check_matrix_columns(counts, n.Counts, "Counts");
  // The loop over the listed columns cannot notice extra ones, so the full size of Counts is
  // checked on its own.
  EXPECT_EQ(n.Counts.cols(), static_cast<int>(counts.size()));
  EXPECT_EQ(n.Counts.rows(), n.Num_Pixels);
}

// The words vary in case and leading blanks, which exercises the matching of the instrument word
// as well. The fixture name becomes part of the test name, so it must be unique and made of
// letters, digits and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Fixtures, PowderLayouts,
                         ::testing::Values(std::pair{"pl1", "pl1"}, std::pair{"pl1_cells10", " PL1"},
                                           std::pair{"pl2_a", "PL2"}, std::pair{"pl2_b", "PL2"},
                                           std::pair{"pl2_c", "PL2"}, std::pair{"pl3", "PL3"},
                                           std::pair{"pl3_missing_frame", "PL3"}, std::pair{"pl4", "PL4"},
                                           std::pair{"pl5", "pl5"}),
                         [](const auto& info) { return std::string(info.param.first); });

void check_sxtal(const Expect& e, const SXTAL_Numor_Type& n, const std::vector<int>* order = nullptr) {
  check_common(e, n);
  check_array(e, "hmin", n.Hmin);
  check_array(e, "hmax", n.Hmax);
  check_array(e, "angles", n.Angles);
  check_array(e, "delta_hkl", n.Delta_Hkl);
  const auto ub = e.nums("ub");
  // The nine values are listed row by row, so index 5 is UB[1][2].
  for (int i = 0; i < 9; ++i) near(ub[i], n.UB[i / 3][i % 3], "UB");
  near(e.nums("preset")[0], n.Preset, "preset");
  near(e.nums("coupling")[0], n.Coupling_Factor, "coupling");
  near(e.nums("aux_real")[0], n.Aux_Real, "aux_real");
  check_matrix_columns(e.columns("frame"), n.Per_Frame_Values, "Per_Frame_Values", order);
  check_matrix_columns(e.columns("frame_counts"), n.Counts, "Counts", order);
}

class SxtalLayouts : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(SxtalLayouts, ReadsTheValuesWritten) {
  const auto [name, instrm] = GetParam();
  const Expect e = load(name);
  SXTAL_Numor_Type n;
  Read_SXTAL_Numor(path_of(std::string(name) + ".num"), instrm, n);
  if (e.has("error")) {
    EXPECT_TRUE(Err_Instrument_Data);
    EXPECT_EQ(Err_Instrument_Data_Mess, e.text("error"));
    EXPECT_EQ(n.Numor, std::stoi(e.text("numor")));
    EXPECT_EQ(n.Num_Pixels, 0);  // the I fields stay reset
    return;
  }
  ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  check_sxtal(e, n);
  // The matrix has three rows more than there are angles: 2 angles need 5 rows.
  EXPECT_EQ(n.Per_Frame_Values.rows(), n.Num_Angles + 3);
  EXPECT_EQ(n.Counts.cols(), n.Num_Frames);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SxtalLayouts,
                         ::testing::Values(std::pair{"sl1", "sl1"}, std::pair{"sl1_blank_scan", "  sl1"},
                                           std::pair{"sl2", "SL2"}, std::pair{"sl2_point", "SL2"},
                                           std::pair{"sl3", "SL3"}, std::pair{"sl4", "SL4"},
                                           std::pair{"sl4_blank_scan", "SL4"}),
                         [](const auto& info) { return std::string(info.param.first); });

TEST(SL4Frames, AnySelectionOrderRepeatedCallsAndAfterAnEarlyStop) {
  const Expect e = load("sl4");
  const std::string file = path_of("sl4.num");
  SXTAL_Numor_Type n;
  // One record serves for all these calls, so leftovers of an earlier selection would show up in
  // the next. The lists cover numbers out of range, repeats, a single early frame and descending
  // order.
  const std::vector<std::vector<int>> selections = {{3, 0, 99, 2}, {6, 1, 6, 4}, {2}, {5, 4, 3, 2, 1}};
  for (const auto& sel : selections) {
    Read_SXTAL_Numor(file, "SL4", n, false, &sel);
    ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
    std::vector<int> want;
    // Numbers outside the six frames of the file are dropped, while order and repeats are kept:
    // {3, 0, 99, 2} leaves {3, 2}, and {6, 1, 6, 4} stays as it is.
    for (int k : sel)
      if (k >= 1 && k <= 6) want.push_back(k);
    EXPECT_EQ(n.Selected_Frames, want);
    ASSERT_EQ(n.Counts.cols(), static_cast<int>(want.size()));
    // Column j holds frame want[j]: compare each column with its frame.
    for (size_t j = 0; j < want.size(); ++j) {
      for (const auto& col : e.columns("frame_counts")) {
        // A frame chosen twice is compared in both of its columns, and the counts must be exactly
        // equal, without the tolerance of near.
        if (static_cast<int>(col[0]) != want[j]) continue;
        for (size_t p = 1; p < col.size(); ++p)
          EXPECT_EQ(n.Counts(static_cast<int>(p - 1), static_cast<int>(j)), col[p]);
      }
    }
  }
  // With no valid number left the call must fail, yet the numor number is expected to be in place
  // by then.
  const std::vector<int> bad{0, 7, -1};
  Read_SXTAL_Numor(file, "SL4", n, false, &bad);
  EXPECT_TRUE(Err_Instrument_Data);
  EXPECT_EQ(Err_Instrument_Data_Mess, " Invalid frames selection.");
  EXPECT_EQ(n.Numor, 4711);
  EXPECT_TRUE(n.Selected_Frames.empty());
  Read_SXTAL_Numor(file, "SL4", n);  // all frames after a failed call
  ASSERT_FALSE(Err_Instrument_Data);
  EXPECT_EQ(n.Selected_Frames, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  check_sxtal(e, n);
}

TEST(SL4Frames, HeaderOnlyAndBrokenFiles) {
  SXTAL_Numor_Type n;
  Read_SXTAL_Numor(path_of("sl4.num"), "SL4", n, true);
  ASSERT_FALSE(Err_Instrument_Data);
  EXPECT_EQ(n.Num_Frames, 6);
  EXPECT_TRUE(n.Counts.empty());
  // This flag is not part of n, so a value left set would outlast the call.
  EXPECT_FALSE(Numor_Header_Only);
  EXPECT_GT(n.Header_Lines, 0);
  EXPECT_GT(n.Lines_Per_Frame, 1);

  const std::string dir = ::testing::TempDir();
  const std::string s(80, 'S');
  const std::pair<const char*, std::string> cases[] = {
      {"noheader.num", s + "\n1\n" + s + "\n2\n"},
      {"noframe.num", "RRRRRRRRRR\n" + s + "\n" + s + "\nx\n"},
      {"nosline.num", "RRRRRRRRRR\n1\n"},
  };
  for (const auto& [name, text] : cases) {
    const std::string f = dir + name;
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the reader opens it.
    std::ofstream(f) << text;
    SXTAL_Numor_Type m;
    Read_Numor_SL4(f, m);
    EXPECT_TRUE(Err_Instrument_Data) << name;
    // Only the first text lacks a line of R characters, so it alone is reported as having no
    // header; the other two have that line and fail on the frame.
    const std::string tail = std::string(name) == "noheader.num" ? " has no header." : " has no frame.";
    EXPECT_EQ(Err_Instrument_Data_Mess, " " + f + tail);
    EXPECT_EQ(m.File_Name, f);
  }
  Read_Numor_SL4(dir + "absent.num", n);
  EXPECT_EQ(Err_Instrument_Data_Mess, " The file " + dir + "absent.num does not exist.");
}

TEST(NumorEntry, InstrumentWordsAndRefusals) {
  Powder_Numor_Type p;
  p.Numor = 7;
  // An empty file name is no error, but the record is still reset: the 7 set above must become 0.
  Read_Powder_Numor("", "PL1", p);
  EXPECT_FALSE(Err_Instrument_Data);
  EXPECT_EQ(p.Numor, 0);
  Read_Powder_Numor(path_of("pl1.num"), "PL1X", p);  // four characters count
  EXPECT_EQ(Err_Instrument_Data_Mess, " Not Implemented for the Powder Instrument name: PL1X");
  // The test creates neither run.Z nor run.Zip, so the refusal has to come from the name and not
  // from the contents.
  Read_Powder_Numor("dir\\run.Z", "PL1", p);
  EXPECT_EQ(Err_Instrument_Data_Mess,
            " Numor file is compressed. Please uncompress the numor before to use this routine");
  SXTAL_Numor_Type s;
  Read_SXTAL_Numor("run.Zip", "SL1", s);
  EXPECT_TRUE(Err_Instrument_Data);
  Read_SXTAL_Numor(path_of("sl1.num"), "nope", s);
  EXPECT_EQ(Err_Instrument_Data_Mess, " Not Implemented for the SXTAL Instrument name: nope");
  Read_SXTAL_Numor(path_of("sl1.num"), "SL2", s);  // A #1 names another instrument
  EXPECT_EQ(Err_Instrument_Data_Mess, "This numor does not correspond with SL2 Format");
  Read_Powder_Numor(path_of("sl1.num"), "PL2", p);
  EXPECT_EQ(Err_Instrument_Data_Mess, "This numor does not correspond with PL2 Format");
}

TEST(NumorEntry, HeaderOnlyLeavesNoCounts) {
  Powder_Numor_Type p;
  Read_Powder_Numor(path_of("pl3.num"), "PL3", p, true);
  ASSERT_FALSE(Err_Instrument_Data);
  EXPECT_FALSE(Numor_Header_Only);
  EXPECT_EQ(p.Counts.cols(), 3);  // PL3 allocates, then stops after frame 1
  const Expect e = load("pl3");
  // Element 0 of a pfv line is the frame number, so [0][1] is the first value of the first frame.
  // It is expected as the time of the numor when reading stops after that frame.
  near(e.columns("pfv")[0][1], p.Time, "first frame time");
  SXTAL_Numor_Type s;
  Read_SXTAL_Numor(path_of("sl1.num"), "SL1", s, true);
  EXPECT_TRUE(s.Counts.empty());
  EXPECT_TRUE(s.Per_Frame_Values.empty());
  EXPECT_EQ(s.Numor, 4711);
}

}  // namespace

namespace {

TEST(TaggedPL5, NamesValuesAndCounts) {
  using namespace TELK_Instrument_Data;
  Tagged_Numor_Type t;
  Read_Tagged_Numor_PL5(path_of("pl5.num"), t);
  ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  const Expect e = load("pl5");
  EXPECT_EQ(t.Numor, 5005);
  EXPECT_EQ(t.Instrm, "PL5");
  EXPECT_EQ(t.Header_1, "exp_pl5");
  EXPECT_EQ(t.Header_2, "user");
  ASSERT_EQ(t.Par_1.N, 10);
  EXPECT_EQ(t.Par_1.Names[0], "name 1");
  EXPECT_EQ(t.Par_1.Names[9], "name 10");
  ASSERT_EQ(t.Par_5.N, 60);
  EXPECT_TRUE(t.Par_5.Names.front().empty());  // the fixture's F blocks have one text line
  // The monitor expected from the powder reader serves as the reference for the 51st value, at
  // index 50.
  near(e.nums("monitor")[0], t.Par_5.Values[50], "F5(51)");
  ASSERT_EQ(t.Cell_Counts.N, 1600);
  EXPECT_EQ(t.Cell_Counts.Names, (std::vector<std::string>{" N. of Counts"}));
  EXPECT_EQ(t.Cell_Counts.Values[0], static_cast<int>(e.columns("counts")[0][1]));
  EXPECT_EQ(t.Run_Texts.N, 2);  // 160 characters without tabs: two empty entries
  Read_Tagged_Numor_PL5(path_of("pl3.num"), t);
  EXPECT_EQ(Err_Instrument_Data_Mess, "This numor: " + path_of("pl3.num") + " does not correspond with PL5 Format");
}

}  // namespace

namespace {

// A header whose pixel count the file cannot hold is refused before the
// count arrays are sized from it.
TEST(NumorEntry, HeaderSizesBeyondTheFileAreRefused) {
  std::ifstream in(path_of("pl1.num"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 28u);
  // Offset 24 is the start of the fourth 8-character field. The new text is also eight characters
  // wide, so the other fields keep their columns.
  lines[27].replace(24, 8, "    5000");  // I #1 value 24: the pixels of a frame
  const std::string path = ::testing::TempDir() + "pl1_many_pixels.num";
  {
    std::ofstream out(path);
    for (const auto& l : lines) out << l << "\n";
  }
  Powder_Numor_Type p;
  Read_Powder_Numor(path, "PL1", p);
  EXPECT_TRUE(Err_Instrument_Data);
  EXPECT_EQ(Err_Instrument_Data_Mess, " The numor header announces 5004 x 3 values, more than the file can hold");
  EXPECT_TRUE(p.Counts.empty());
  // Single-crystal numors read whole (SL1) and frame by frame (SL4).
  for (const auto& [name, word, pixels] : {std::tuple{"sl1", "SL1", "    5000"}, std::tuple{"sl4", "SL4", "   50000"}}) {
    std::ifstream sin(path_of(std::string(name) + ".num"));
    std::vector<std::string> sl;
    for (std::string l; std::getline(sin, l);) sl.push_back(l);
    ASSERT_GE(sl.size(), 13u);
    sl[12].replace(24, 8, pixels);  // I #1 value 24: the pixels of a frame
    const std::string sp = ::testing::TempDir() + std::string(name) + "_many_pixels.num";
    {
      std::ofstream out(sp);
      for (const auto& l : sl) out << l << "\n";
    }
    SXTAL_Numor_Type s;
    Read_SXTAL_Numor(sp, word, s);
    EXPECT_TRUE(Err_Instrument_Data) << name;
    // With position 0, rfind can match only at the start, so this tests how the message begins.
    // The sizes in the middle are left out because they can differ between the two files.
    EXPECT_EQ(Err_Instrument_Data_Mess.rfind(" The numor header announces ", 0), 0u) << Err_Instrument_Data_Mess;
    EXPECT_NE(Err_Instrument_Data_Mess.find("values, more than the file can hold"), std::string::npos);
    EXPECT_TRUE(s.Counts.empty()) << name;
  }
}

}  // namespace
