/*
 * Checks phases whose atom positions are a reference structure plus symmetry-mode displacements,
 * from reading the mode blocks through positions, F^2 and amplitude derivatives to writing the
 * blocks back. The fixture reads the same control text afresh for each of its tests, so a test may
 * change the model freely. Expected values come from sums written by hand, from the nuclear kernel
 * run on plain coordinates, or from central differences. The reader tests cut and replace pieces
 * of the fixture text, so they depend on its exact spacing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "lib/maths/strings/text_helpers.h"
#include "main/kernels/modes_kernel.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/reader/tests/pcr_fixture.h"
#include "main/writer/mode_blocks.h"

namespace {

using Run_Model::Control_File_Model;
namespace SK = Structure_Kernels;

// A file that cannot be opened gives an empty string here, so the failure shows only later, in the
// reader's status or in a search of the text.
std::string fixture_text() {
  std::ifstream in(pcr_test::data_path("pnma-modes.pcr"));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Holds one model that is ready for the kernel. A failed ASSERT inside read() leaves only that
// helper, but gtest then skips the test body because SetUp has recorded a fatal failure.
class ModeKernel : public ::testing::Test {
 protected:
  void SetUp() override { read(fixture_text()); }
  void read(const std::string& text) {
    m = Control_File_Model{};
    pcr_test::read_text(m, text, "modes.pcr");
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    SK::Set_Scattering_Coeffs(m, 1, 1, 3, 0);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    m.Phase(1).Phase_Atoms_Refined = true;
  }
  // The sum h G h is 1/d^2, and a quarter of it is (sin theta / lambda)^2, which the kernel takes.
  // Without a vector d an empty span is passed and no derivatives are collected; with one, d must
  // already have an element for each refined parameter.
  float f2(const std::array<float, 3>& h, bool mean, std::vector<float>* d = nullptr) {
    const auto& G = m.Phase(1).Cell_Rec.GR;
    float q = 0.0f;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q += h[i] * G[i][j] * h[j];
    return SK::Sf_Nuclear(m, 1, -1, 1, h, q / 4.0f, mean, d ? std::span<float>(*d) : std::span<float>()).F2;
  }
  // Counts amplitudes from 1, so amp(1) is slot 98 and amp(5) slot 102. It returns a reference
  // into the model, through which the tests write.
  float& amp(int e) { return m.In_Pattern(1, 1).Slots.Par(97 + e); }
  Control_File_Model m;
};

TEST_F(ModeKernel, ReaderKeepsBlocksAsPhaseParameters) {
  const auto& ph = m.Phase(1);
  EXPECT_EQ(ph.Furth, 5);
  EXPECT_EQ(ph.Modes.N_Amp, 5);
  ASSERT_EQ(ph.Modes.Vectors.size(), 8u);
  EXPECT_EQ(ph.Modes.Vectors[1].Atm, "O2    ");
  EXPECT_EQ(text::strip(ph.Modes.Vectors[1].Irrep), "R4+");
  EXPECT_EQ(ph.Modes.States, (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_FLOAT_EQ(amp(1), -0.13f);
  EXPECT_EQ(ph.Further_Name[4], "X5+_2");
  EXPECT_FALSE(ph.Max_Amplitude_Given);
}

// Positions against the sums written out by hand; an atom no vector names
// (Fe) keeps its reference position; two records of one atom and mode add.
TEST_F(ModeKernel, PositionsAreReferencePlusModeDisplacements) {
  // Pos counts atoms from 0 while the model's Atom() counts from 1. The -0.065 in the sums is half
  // of the -0.13 read for amplitude 1.
  const auto b = SK::Build_Mode_Positions(m, 1);
  const std::vector<std::array<float, 3>> want{{0.03f, 0.25f, 0.01f},
                                               {0.0f, 0.0f, 0.5f},
                                               {0.53f, 0.25f, -0.065f},
                                               {0.25f - 0.065f + 0.01f, 0.025f * 1.5f, 0.75f + 0.065f + 0.01f},
                                               {0.12f, 0.25f, 0.35f}};
  for (std::size_t j = 0; j < want.size(); ++j)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(b.Pos[j][c], want[j][c], 1e-6) << "atom " << j + 1 << " c " << c;
  EXPECT_TRUE(b.Links[0].empty());  // no amplitude refined
}

// The mode phase's F^2 equals that of the nuclear kernel on the displaced
// atoms written as plain positions; all amplitudes 0 give the reference.
TEST_F(ModeKernel, IntensityIsThatOfTheDisplacedStructure) {
  const auto b = SK::Build_Mode_Positions(m, 1);
  const std::vector<std::array<float, 3>> hkls{{1, 2, 3}, {2, 1, 1}, {0, 4, 0}, {3, 0, 1}};
  std::vector<float> modes;
  for (const auto& h : hkls) modes.push_back(f2(h, true));
  // Saved because the loop below overwrites the reference coordinates, which the second half of
  // the test needs again.
  Control_File_Model mode_model = m;
  for (int j = 1; j <= 5; ++j)
    for (int c = 0; c < 3; ++c) m.Atom(j).Slots.Par(c + 1) = b.Pos[static_cast<std::size_t>(j - 1)][c];
  // With Jbt 0 the coordinates just written are used as they stand; left as a mode phase, the
  // displacements would be applied to them a second time.
  m.Phase(1).Jbt = 0;
  for (std::size_t i = 0; i < hkls.size(); ++i) EXPECT_NEAR(f2(hkls[i], true), modes[i], 1e-4 * modes[i]);
  // Back to the mode phase, amplitudes 0: the reference positions.
  m = mode_model;
  std::vector<float> ref;
  // Jbt still marks a mode phase here, so ref is computed through the mode path with zero
  // displacements and then compared with the plain path.
  for (int e = 1; e <= 5; ++e) amp(e) = 0.0f;
  for (const auto& h : hkls) ref.push_back(f2(h, false));
  m.Phase(1).Jbt = 0;
  for (std::size_t i = 0; i < hkls.size(); ++i) EXPECT_FLOAT_EQ(f2(hkls[i], false), ref[i]);
}

// A new amplitude is seen by the next call (the built record is keyed by
// the values it was built from, never stale).
TEST_F(ModeKernel, NewAmplitudesAreUsedAtOnce) {
  const std::array<float, 3> h{1, 2, 3};
  SK::Ensure_Mode_Positions(m);
  const float before = f2(h, true);
  amp(1) = -0.10f;
  // Ensure_Mode_Positions is deliberately not called between the change and this call, so the
  // kernel itself has to notice the new amplitude.
  const float after = f2(h, true);
  EXPECT_GT(std::fabs(after - before), 1e-3f * before);
  SK::Ensure_Mode_Positions(m);
  EXPECT_FLOAT_EQ(f2(h, true), after);
}

// Amplitude derivatives (multipliers 1, -0.5 and 2) against central
// differences, both intensity forms.  A coordinate refined on its own takes
// its derivative and the amplitudes nothing from it: with O1 x refined, the
// derivative of mode 3 (moving Ca x and O1 x) loses O1 x's part.
TEST_F(ModeKernel, AmplitudeDerivativesAreThoseOfTheF2Computed) {
  auto& sl = m.In_Pattern(1, 1).Slots;
  // Mode 4 stays fixed, so parameter numbers and mode numbers part: modes 1, 2, 3 and 5 get
  // numbers 1 to 4, and mode 5 is found in d[3].
  const std::vector<std::pair<int, float>> refined{{1, 1.0f}, {2, -0.5f}, {3, 2.0f}, {5, 1.0f}};
  int num = 0;
  for (auto [e, c] : refined) sl.Num(97 + e) = ++num, sl.Code(97 + e) = c;
  // Moves v by c * step but divides by 2 * step, so the quotient already holds the multiplier. For
  // c = -0.5 and step 0.001, v goes 0.0005 down and then up, which gives -0.5 dF2/dv. The old
  // value is put back from v0, free of rounding drift.
  auto central = [&](float& v, float c, float step, const std::array<float, 3>& h, bool mean) {
    const float v0 = v;
    v = v0 + c * step;
    const double up = f2(h, mean);
    v = v0 - c * step;
    const double dn = f2(h, mean);
    v = v0;
    return (up - dn) / (2.0 * step);
  };
  for (bool mean : {false, true})
    for (const std::array<float, 3>& h : {std::array<float, 3>{1, 2, 3}, std::array<float, 3>{2, 1, 1}}) {
      std::vector<float> d(static_cast<std::size_t>(num + 1), 0.0f);
      f2(h, mean, &d);
      for (auto [e, c] : refined) {
        const double want = central(amp(e), c, 1e-3f, h, mean);
        const double got = d[static_cast<std::size_t>(sl.Num(97 + e) - 1)];
        EXPECT_NEAR(got, want, 2e-3 * std::max(1.0, std::fabs(want))) << "mode " << e << " mean " << mean;
      }
      // The one extra element belongs to O1 x, which has no parameter number yet, so nothing may
      // have been written there.
      EXPECT_EQ(d[static_cast<std::size_t>(num)], 0.0f);
      auto& o1 = m.Atom(3).Slots;
      o1.Num(1) = num + 1, o1.Code(1) = 1.0f;
      std::vector<float> dx(d.size(), 0.0f);
      f2(h, mean, &dx);
      const double want_x = central(o1.Par(1), 1.0f, 1e-3f, h, mean);
      EXPECT_NEAR(dx[static_cast<std::size_t>(num)], want_x, 2e-3 * std::max(1.0, std::fabs(want_x)));
      // Mode 3 has multiplier 2 and shifts O1 x one for one, so its derivative drops by twice that
      // of O1 x. Mode 1 does not move O1 x, hence the unchanged dx[0] below.
      EXPECT_NEAR(dx[2], d[2] - 2.0 * dx[static_cast<std::size_t>(num)], 2e-3 * std::max(1.0f, std::fabs(d[2])));
      EXPECT_FLOAT_EQ(dx[0], d[0]);
      // Fixed again, otherwise the check of the extra element would fail for the next reflection.
      o1.Num(1) = 0, o1.Code(1) = 0.0f;
    }
}

TEST(ModeBlocks, AmplitudeLineRoundTrip) {
  // (states, line the writer gives)
  const std::vector<std::pair<std::vector<int>, std::string>> cases{
      {{1, 1, 1, 1}, "A_MODES    4        4"},
      {{0, 0, 0}, "A_MODES    3       -3"},
      {{-1, -1, -1, -1}, "A_MODES    4    -3"},
      {{1, 1, 0, 1, 0}, "A_MODES    5     1 1 0 1 0"},
      {{1, -1, 0}, "A_MODES    3      1 -1  0"},
      {{1, 1}, "A_MODES    2     1 1"},
  };
  // Compared to the exact blank. A list of 0 and 1 has single gaps, while a -1 in it widens each
  // entry, so {1, -1, 0} ends in "1 -1  0".
  for (const auto& [st, line] : cases) EXPECT_EQ(Pcr_Writer::Amplitude_Line(st), line);
}

// Written blocks read back equal (states of every kind, names, values,
// codes, a Max_Amplitude line).
TEST_F(ModeKernel, WrittenBlocksReadBackEqual) {
  std::string text = fixture_text();
  for (const std::vector<int>& st : {std::vector<int>{1, 0, -1, 1, 0}, std::vector<int>{-1, -1, 1, -1, -1},
                                     std::vector<int>{0, 0, 0, 0, 0}, std::vector<int>{1, 1, 1, 1, 1}}) {
    m.Phase(1).Modes.States = st;
    m.Phase(1).Max_Amplitude_Given = true;
    m.Phase(1).Max_Amplitude = 0.75f;
    m.In_Pattern(1, 1).Slots.Code(98) = 31.0f;
    const std::string blocks = Pcr_Writer::Mode_Block_Text(m, 1);
    // Marks the stretch to replace, from the header comment up to the first line after the
    // amplitudes. That line must stay, since the reader goes on from it.
    const auto a = text.find("! Polarisation"), b = text.find("  1.0000       0.0000");
    const std::string again = text.substr(0, a) + blocks + text.substr(b);
    Control_File_Model back;
    pcr_test::read_text(back, again, "again.pcr");
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages() << blocks;
    const auto& p = back.Phase(1);
    EXPECT_EQ(p.Modes.States, st) << blocks;
    EXPECT_TRUE(p.Max_Amplitude_Given);
    EXPECT_FLOAT_EQ(p.Max_Amplitude, 0.75f);
    EXPECT_EQ(p.Further_Name, m.Phase(1).Further_Name);
    ASSERT_EQ(p.Modes.Vectors.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(p.Modes.Vectors[i].Atm, m.Phase(1).Modes.Vectors[i].Atm);
      // Compared without tolerance, so the writer must give enough digits for these values to come
      // back as the same floats.
      EXPECT_EQ(p.Modes.Vectors[i].V, m.Phase(1).Modes.Vectors[i].V);
      EXPECT_EQ(p.Modes.Vectors[i].Coeff, m.Phase(1).Modes.Vectors[i].Coeff);
    }
    for (int e = 1; e <= 5; ++e) {
      EXPECT_EQ(back.In_Pattern(1, 1).Slots.Par(97 + e), amp(e));
      EXPECT_EQ(back.In_Pattern(1, 1).Slots.Code(97 + e), m.In_Pattern(1, 1).Slots.Code(97 + e));
    }
  }
}

// A_MODES lists decoded, and bad mode blocks refused naming their line.
TEST(ModeReader, SelectionListsAndBadBlocks) {
  const std::string base = fixture_text();
  // Replaces the first occurrence only. If the text is not found, replace() throws on the npos
  // position after the message has been recorded.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = base;
    const auto k = t.find(from);
    EXPECT_NE(k, std::string::npos) << from;
    return t.replace(k, from.size(), to);
  };
  struct Case {
    std::string line;
    std::vector<int> states;
  };
  // The values after the 5 have several readings. None leaves all states -1, and -5 sets all to 0.
  // In "3  2 -5  4" the 3 is a count, amplitudes 2 and 4 get 1, amplitude 5 gets 0 and those not
  // named keep -1. In "1  0 -1" the values are switches in order, and the rest become 0.
  const std::vector<Case> lists{{"A_MODES    5", {-1, -1, -1, -1, -1}},
                                {"A_MODES    5    -5", {0, 0, 0, 0, 0}},
                                {"A_MODES    5     3  2 -5  4", {-1, 1, -1, 1, 0}},
                                {"A_MODES    5     1  0 -1", {1, 0, -1, 0, 0}},
                                {"A_MODES    5     2", {2, 0, 0, 0, 0}},
                                // switches past the N amplitudes are not read
                                {"A_MODES    5     1  1  0  1  0  1", {1, 1, 0, 1, 0}}};
  for (const auto& c : lists) {
    Control_File_Model m;
    pcr_test::read_text(m, with("A_MODES    5     5", c.line), "list.pcr");
    ASSERT_EQ(pcr_test::status(), 0) << c.line << pcr_test::messages();
    EXPECT_EQ(m.Phase(1).Modes.States, c.states) << c.line;
  }
  // Max_Amplitude in capitals; without a number it is 2.
  for (const auto& [line, v] : std::vector<std::pair<std::string, float>>{{"MAX_AMPLITUDE 0.3", 0.3f}, {"Max_Amplitude", 2.0f}}) {
    Control_File_Model m;
    pcr_test::read_text(m, with("A_MODES    5     5\n", "A_MODES    5     5\n" + line + "\n"), "max.pcr");
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    EXPECT_TRUE(m.Phase(1).Max_Amplitude_Given);
    EXPECT_FLOAT_EQ(m.Phase(1).Max_Amplitude, v);
    // The Max_Amplitude line stands just before the amplitude lines, so this shows that it was not
    // taken for the first of them.
    EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Slots.Par(98), -0.13f);
  }
  struct Bad {
    std::string from, to, message;
  };
  // Each message is matched with its padded numbers: "4  1  2" announces four entries and gives
  // two, and "3  1  2  9" names amplitude 9 where there are five.
  const std::vector<Bad> bad{
      {"V_MODES    8", "V_MODES    0", "Number of vector modes equal to ZERO"},
      {"   5  O2      X5+           0.000000  1.000000  0.000000    0.500000",
       "   7  O2      X5+           0.000000  1.000000  0.000000    0.500000", "names mode    7 but the phase has    5"},
      {"A_MODES    5     5", "A_MODES    5     4  1  2", "announces   4 entries but holds   2"},
      {"A_MODES    5     5", "A_MODES    5     3  1  2  9", "names amplitude    9 of    5"},
      {"A_MODES    5     5", "A_MODES    5     1 0.5", "not an integer"},
  };
  for (const auto& c : bad) {
    Control_File_Model m;
    pcr_test::read_text(m, with(c.from, c.to), "bad.pcr");
    EXPECT_NE(pcr_test::status(), 0) << c.to;
    const std::string msg = pcr_test::messages();
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    EXPECT_NE(msg.find("at line:"), std::string::npos) << msg;
  }
  // The file ends after the amplitude line.
  {
    Control_File_Model m;
    pcr_test::read_text(m, base.substr(0, base.find("      R4+_1")), "eof.pcr");
    EXPECT_NE(pcr_test::status(), 0);
  }
  // A hundred switches are read: 99 entries after their count, with 100
  // amplitudes, and one more value past them that is not.
  {
    std::string t = base;
    const auto a = t.find("A_MODES    5     5\n"), b = t.find("  1.0000       0.0000", a);
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    std::string block = "A_MODES  100    99";
    for (int k = 1; k <= 99; ++k) block += "  " + std::to_string(k);
    // Entry 100 after a count of 99. Were it read as an entry, amplitude 7 would be switched to 0
    // and the comparison would fail.
    block += "  -7\n";
    for (int k = 1; k <= 100; ++k) block += "      A" + std::to_string(k) + "_1               0.010000      0.000000\n";
    t.replace(a, b - a, block);
    Control_File_Model m;
    pcr_test::read_text(m, t, "hundred.pcr");
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    std::vector<int> want(100, 1);
    // Amplitude 100 is not in the list, so it keeps the -1 of an unnamed amplitude.
    want[99] = -1;
    EXPECT_EQ(m.Phase(1).Modes.States, want);
  }
}

}  // namespace

namespace {

// A symmetry-mode phase refines the amplitudes, never the coordinates: its
// title's first "VARY xyz" becomes blanks and "FIX xyz" is added (at column
// 32, or two columns after a longer title), unless the title holds one.
TEST(ModeTitle, VaryXyzBecomesFixXyz) {
  // "PnmaX" and 26 blanks fill 31 columns, so "FIX xyz" starts in column 32. The long title has 33
  // characters before its "VARY xyz", so there it starts in column 35.
  const struct {
    std::string title, want;
  } cases[] = {
      {"PnmaX VARY xyz", "PnmaX" + std::string(26, ' ') + "FIX xyz"},
      {"PnmaX VARY xyz FIX xyz", "PnmaX" + std::string(10, ' ') + "FIX xyz"},
      {"PnmaX VARY xyz VARY xyz", "PnmaX" + std::string(10, ' ') + "VARY xyz" + std::string(8, ' ') + "FIX xyz"},
      {"Perovskite of a long title, modes VARY xyz", "Perovskite of a long title, modes FIX xyz"},
      {"PnmaX", "PnmaX" + std::string(26, ' ') + "FIX xyz"},
  };
  for (const auto& c : cases) {
    std::string text = fixture_text();
    // The newlines on both sides restrict the match to a line that is exactly this title; at + 1
    // then steps over the first of them.
    const auto at = text.find("\nPnmaX\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 1, 5, c.title);
    Control_File_Model m;
    pcr_test::read_text(m, text, "title.pcr");
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    EXPECT_EQ(text::rtrim(m.Phase(1).Phase_Name), c.want) << c.title;
  }
}

}  // namespace
