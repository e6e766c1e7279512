/*
 * Checks that resolution files written by the editor's functions mean the same to the main
 * program's reader. Values go from an Irf_File_Values through Write_Irf_File to a file in the
 * temporary directory, and zdvk_reading then loads that file with Read_Instrument_Resolution and
 * flattens the result into one vector, compared by position. Other tests compare the written text
 * itself, the kind found in the title line, refusals, and the digits kept for very small and very
 * large numbers. The order of values in zdvk_reading is shared by the expected lists, so the two
 * must be changed together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "main/data/resolution.h"

namespace {

namespace fs = std::filesystem;
namespace IR = Instrument_Resolution_Files;
using Run_Model::Control_File_Model;

std::string source(const std::string& rel) { return std::string(TELK_SOURCE_DIR) + "/" + rel; }

// The same name gives the same path within a test, so a later write replaces the earlier file; the
// tests use this to write again and to see whether a refused write left the old content.
std::string temp_path(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path d = fs::path(::testing::TempDir()) / (std::string(info->test_suite_name()) + "." + info->name());
  fs::create_directories(d);
  return (d / name).string();
}

// Binary mode gives the bytes as stored, so the result can be compared exactly with formatted
// text. A file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the main program's reader takes from a file, for one kind.
std::vector<float> zdvk_reading(const std::string& path, int res, int uni) {
  Control_File_Model m;
  m.Npatt = 1;
  m.Nph = 1;
  auto& p = m.Pattern(1);
  p.Irf_Name = path;
  p.Res = res;
  p.Uni = uni;
  // The starting value, which stays in the first place of the vector when the file has no JOBT
  // line.
  p.Job = uni == 1 ? -1 : 0;
  // EXPECT and not ASSERT, since a fatal assertion can only return from a void function. After a
  // failed read the vector is still built, from whatever the model holds.
  EXPECT_TRUE(IR::Read_Instrument_Resolution(m, 1)) << path << ": " << m.Main_Error_Mess;
  const auto& r = p.Resolution;
  const auto& s = m.In_Pattern(1, 1).Slots;
  // Seven values common to the kinds: Job at 0, wavelengths and weight at 1 to 3, range start,
  // step and end at 4 to 6. What follows depends on uni and res.
  std::vector<float> v = {float(p.Job), p.Lambda[0], p.Lambda[1], p.Lambda_Weight[1], p.Thmin, p.Step, p.Thmax};
  if (uni == 1) {
    v.insert(v.end(), {p.Dtt1_i, p.Dtt2_i, p.TwoThetaBank_i, r.Sig2_i, r.Sig1_i, r.Sig0_i, r.Gamma2_i, r.Gamma1_i,
                       r.Gamma0_i, p.Dtt1t_i, p.Dtt2t_i, r.xcross_i, r.wcross_i, r.Alpha0_i, r.Beta0_i, r.Alpha1_i,
                       r.Beta1_i, r.Alpha0t_i, r.Beta0t_i, r.Alpha1t_i, r.Beta1t_i});
  } else if (res == 4) {
    v.push_back(float(r.Table.n_points));
    for (int i = 0; i < r.Table.n_points; ++i)
      v.insert(v.end(), {r.Table.x[size_t(i)], r.Table.sig2[size_t(i)], r.Table.gam[size_t(i)]});
  } else {
    // Ilo falls at 7 and Rpolarz at 8. The slots are taken in the order 17, 15, 16, which is the
    // order of the three shapes in the editor's Shape.
    v.insert(v.end(), {float(p.Ilo), p.Rpolarz, p.PSD, p.Cthm, float(p.Npr), s.Par(17), s.Par(15), s.Par(16),
                       r.Table.sl[0], r.Table.dl[0]});
    for (int w = 0; w < 2; ++w)
      v.insert(v.end(), {r.U_inst[size_t(w)], r.V_inst[size_t(w)], r.W_inst[size_t(w)], r.X_inst[size_t(w)],
                         r.Y_inst[size_t(w)], r.Z_inst[size_t(w)]});
  }
  return v;
}

// The repository's resolution files of the kinds the editor writes: read by
// the editor, written back, and the rewritten file read by the main
// program's reader to the same values as the original.
TEST(ResolutionEditorFile, RepositoryFilesRewrittenReadTheSameByTheMainProgram) {
  struct Case {
    const char* file;
    int kind, uni;
  } const cases[] = {{"examples/brucite/brucite.irf", 1, 0},
                     {"main/data/tests/data/cw_keywords.irf", 1, 0},
                     {"main/data/tests/data/res4_table.irf", 4, 0},
                     {"main/data/tests/data/tof_keywords.irf", 5, 1}};
  // The path is editor read, write, read again and format, then the main reader on both the source
  // file and the rewritten one. The uni of a row only matters to that last step.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    IR::Irf_File_Values v;
    std::string why;
    ASSERT_TRUE(IR::Read_Irf_File(source(c.file), c.kind, v, why)) << why;
    const std::string out = temp_path(fs::path(c.file).filename().string());
    ASSERT_TRUE(IR::Write_Irf_File(out, v, why)) << why;
    EXPECT_EQ(IR::Get_Irf_Kind(out), c.kind);
    IR::Irf_File_Values back;
    ASSERT_TRUE(IR::Read_Irf_File(out, c.kind, back, why)) << why;
    std::string again;
    ASSERT_TRUE(IR::Format_Irf_File(back, again, why));
    EXPECT_EQ(again, slurp(out));  // stable on a second round
    auto a = zdvk_reading(source(c.file), c.kind, c.uni);
    auto b = zdvk_reading(out, c.kind, c.uni);
    // the table page holds no wavelengths: a WAVE line of a table file is not kept
    if (c.kind == 4) std::copy(b.begin() + 1, b.begin() + 4, a.begin() + 1);
    ASSERT_EQ(a.size(), b.size());
    // The tolerance is near 1e-4 for small values and grows with size: a value of 20000 may differ
    // by about 2.
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-4f * (1.0f + std::abs(a[i]))) << "value " << i;
  }
}

// Every keyword of each family written and read back by the main program.
TEST(ResolutionEditorFile, EveryKeywordReachesTheMainProgram) {
  std::string why;
  {
    IR::Irf_File_Values v;
    v.Title = "CW";
    v.Kind = 1;
    v.Has_Jobt = v.Has_Prof = v.Has_Wave = v.Has_Geom = v.Has_Thrg = v.Has_Cthm = v.Has_Rkk = v.Has_Asym =
        v.Has_Uvw = true;
    v.Jobt = 2;
    v.Profile = 5;
    v.Shape = {0.4f, 0.01f, 0.002f};
    v.Wave = {1.5406f, 1.5444f, 0.5f};
    // The editor's numbers are not those of the model: Geom 4 is expected back as Ilo 1, with
    // Geom_Value in PSD.
    v.Geom = 4;
    v.Geom_Value = 3.5f;
    v.Range = {5.0f, 0.02f, 100.0f};
    v.Cthm = 0.79f;
    v.Rkk = 0.6f;
    v.Asym = {0.021f, 0.032f};
    v.Uvw_Rows = 2;
    v.Uvw = {{{0.01f, -0.002f, 0.003f, 0.04f, 0.05f, 0.006f}, {0.02f, -0.003f, 0.004f, 0.05f, 0.06f, 0.007f}}};
    const std::string f = temp_path("cw.irf");
    ASSERT_TRUE(IR::Write_Irf_File(f, v, why)) << why;
    const auto z = zdvk_reading(f, 1, 0);
    const std::vector<float> want = {2, 1.5406f, 1.5444f, 0.5f, 5, 0.02f, 100, 1, 0.6f, 3.5f, 0.79f, 5, 0.4f, 0.01f,
                                     0.002f, 0.021f, 0.032f, 0.01f, -0.002f, 0.003f, 0.04f, 0.05f, 0.006f,
                                     0.02f, -0.003f, 0.004f, 0.05f, 0.06f, 0.007f};
    ASSERT_EQ(z.size(), want.size());
    for (std::size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(z[i], want[i], 1e-5f) << "value " << i;
    // RKK after a PSD geometry: polarisation read from its own line
    v.Geom = 3;
    ASSERT_TRUE(IR::Write_Irf_File(f, v, why));
    // Place 8 is Rpolarz.
    EXPECT_NEAR(zdvk_reading(f, 1, 0)[8], 0.6f, 1e-6f);
  }
  for (int kind : {5, 6}) {
    SCOPED_TRACE(kind);
    IR::Irf_File_Values v;
    v.Title = "TOF bank";
    v.Kind = kind;
    v.Has_Jobt = v.Has_Twoth = v.Has_Tofrg = v.Has_D2tof = v.Has_Sigma = v.Has_Gamma = v.Has_D2tot = v.Has_Alfbe =
        v.Has_Alfbt = true;
    // Jobt 6 comes back as Job -3, the first value expected below.
    v.Jobt = 6;
    v.Two_Theta_Bank = 90.0f;
    v.Range = {1000.0f, 4.0f, 20000.0f};
    v.D2tof = {7000.5f, -1.25f};
    v.Sigma = {10.0f, 2.0f, 0.5f};
    v.Gamma = {0.1f, 0.2f, 0.3f};
    v.D2tot = {7100.0f, -2.0f, 0.4f, 0.05f};
    v.Alfbe = {0.1f, 0.02f, 0.3f, 0.04f};
    v.Alfbt = {0.5f, 0.06f, 0.7f, 0.08f};
    const std::string f = temp_path("tof" + std::to_string(kind) + ".irf");
    ASSERT_TRUE(IR::Write_Irf_File(f, v, why)) << why;
    const auto z = zdvk_reading(f, kind, 1);
    // Kinds 5 and 6 differ only in D2TOF: its two numbers are expected in Dtt1_i and Dtt2_i for
    // kind 5, and both fields stay 0 for kind 6.
    const std::vector<float> want = {-3, 0, 0, 0, 1000, 4, 20000, kind == 5 ? 7000.5f : 0.0f, kind == 5 ? -1.25f : 0.0f, 90, 10, 2,
                                     0.5f, 0.1f, 0.2f, 0.3f, 7100, -2, 0.4f, 0.05f, 0.1f, 0.02f, 0.3f, 0.04f,
                                     0.5f, 0.06f, 0.7f, 0.08f};
    ASSERT_EQ(z.size(), want.size());
    for (std::size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(z[i], want[i], 1e-3f) << "value " << i;
  }
  {
    IR::Irf_File_Values v;
    v.Title = "Table";
    v.Kind = 4;
    v.N_Points = 3;
    v.Points[0] = {10.0f, 0.02f, 0.01f};
    v.Points[1] = {50.0f, 0.03f, 0.015f};
    v.Points[2] = {120.0f, 0.05f, 0.04f};
    v.Points[3] = {130.0f, 9.0f, 9.0f};  // beyond the count: not written
    const std::string f = temp_path("table.irf");
    ASSERT_TRUE(IR::Write_Irf_File(f, v, why)) << why;
    const auto z = zdvk_reading(f, 4, 0);
    // No range was set above, yet start 1, step 0.02 and end 150 are expected in places 4 to 6.
    // Then come the count and three values for each of the three rows.
    const std::vector<float> want = {0, 0, 0, 0, 1, 0.02f, 150, 3, 10, 0.02f, 0.01f, 50, 0.03f, 0.015f, 120, 0.05f, 0.04f};
    ASSERT_EQ(z.size(), want.size());
    for (std::size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(z[i], want[i], 1e-5f) << "value " << i;
  }
}

TEST(ResolutionEditorFile, LinesAsWritten) {
  std::string text, why;
  IR::Irf_File_Values v;
  v.Title = "Test";
  v.Kind = 1;
  v.Has_Wave = true;
  v.Wave = {1.5406f, 1.5444f, 0.5f};
  // The kind is added to the title line, which is where Get_Irf_Kind looks for it.
  ASSERT_TRUE(IR::Format_Irf_File(v, text, why));
  EXPECT_EQ(text,
            "Test ireso    1\n!         Lambda_1    Lambda_2    Ratio\nWAVE       1.5406      1.5444      0.5000\n");
  // a title holding the kind keeps it, whatever the kind field says
  v.Title = "Mine ireso 3";
  ASSERT_TRUE(IR::Format_Irf_File(v, text, why));
  EXPECT_EQ(text.substr(0, text.find('\n')), "Mine ireso 3");
  // the Thompson-Cox-Hastings code writes no shapes; TRMB carries no value
  v = {};
  v.Title = "P";
  v.Kind = 2;
  v.Has_Prof = v.Has_Geom = true;
  v.Profile = 7;
  v.Shape = {1, 2, 3};
  v.Geom = 5;
  v.Geom_Value = 4;
  ASSERT_TRUE(IR::Format_Irf_File(v, text, why));
  // The shapes 1, 2, 3 set above are written as zeros.
  EXPECT_NE(text.find("PROF      7         0.0000      0.0000      0.0000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("GEOM TRMB\n"), std::string::npos);
  v = {};
  v.Title = "Z";
  ASSERT_TRUE(IR::Format_Irf_File(v, text, why));
  // With no flag set the file is the title line alone.
  EXPECT_EQ(text, "Z ireso    0\n");
}

TEST(ResolutionEditorFile, KindAndRefusals) {
  const std::string f = temp_path("kinds.irf");
  // The word must be in lower case and followed by one number that ends the line; a negative
  // number is accepted. The other lines give 0, as does a file that does not exist, so 0 alone
  // does not tell these cases apart.
  struct K {
    const char* line;
    int kind;
  } const kinds[] = {{"Bank ireso    6", 6}, {"ireso -1", -1}, {"no word", 0},
                     {"IRESO 3", 0}, {"x ireso", 0}, {"x ireso 2 3", 0}};
  for (const auto& k : kinds) {
    std::ofstream(f, std::ios::binary) << k.line << "\n";
    EXPECT_EQ(IR::Get_Irf_Kind(f), k.kind) << k.line;
  }
  EXPECT_EQ(IR::Get_Irf_Kind(temp_path("missing.irf")), 0);
  IR::Irf_File_Values v;
  std::string why;
  EXPECT_FALSE(IR::Read_Irf_File(temp_path("missing.irf"), 1, v, why));
  // a JOBT of the other family is refused and an earlier file stays as it was
  std::ofstream(f, std::ios::binary) << "earlier\n";
  // Kinds 1 and 3 are tried with Jobt 5 and 6, kinds 5 and 6 with 1 and 4. The refusal has to come
  // before the file is opened for writing, since opening would already empty it.
  for (auto [kind, jobt] : {std::pair{1, 5}, {3, 6}, {5, 1}, {6, 4}}) {
    v = {};
    v.Kind = kind;
    v.Has_Jobt = true;
    v.Jobt = jobt;
    EXPECT_FALSE(IR::Write_Irf_File(f, v, why));
    EXPECT_EQ(why, "JOBT and IRESO are incompatibles!");
    EXPECT_EQ(slurp(f), "earlier\n");
  }
  // comments with # or !, a D2TOF of two numbers read by kind
  std::ofstream(f, std::ios::binary) << "T ireso 6\n# c\n! c\nD2TOF 100.5 2.5\n";
  // The same line is read twice: as kind 6 the second number is dropped, as kind 5 it is kept as
  // 2.5.
  ASSERT_TRUE(IR::Read_Irf_File(f, 6, v, why));
  EXPECT_TRUE(v.Has_D2tof);
  EXPECT_FLOAT_EQ(v.D2tof[0], 100.5f);
  EXPECT_FLOAT_EQ(v.D2tof[1], 0.0f);
  ASSERT_TRUE(IR::Read_Irf_File(f, 5, v, why));
  EXPECT_FLOAT_EQ(v.D2tof[1], 2.5f);
}

}  // namespace

// Values of four decimals' fields that those decimals would lose (a small
// asymmetry, a wavelength of six decimals) are written with the digits
// they need, huge ones at the width they need, and read back.
TEST(ResolutionEditorFile, SmallAndLargeValuesReadBack) {
  const std::string f = temp_path("digits.irf");
  IR::Irf_File_Values v;
  v.Title = "Digits";
  v.Kind = 1;
  v.Has_Wave = v.Has_Thrg = v.Has_Prof = v.Has_Asym = v.Has_Cthm = true;
  // Four decimals would turn 1.540562 into 1.5406, and the shape -0.0000456 below into zero.
  v.Wave = {1.540562f, 1.544390f, 0.4985f};
  v.Range = {2.5e-3f, 1.25e-4f, 1.2345678e9f};
  v.Profile = 5;
  v.Shape = {0.00123f, -0.0000456f, 98765.4321f};
  v.Asym = {0.00034567f, -0.0123456f};
  v.Cthm = 0.79819f;
  std::string why;
  ASSERT_TRUE(IR::Write_Irf_File(f, v, why)) << why;
  IR::Irf_File_Values b;
  ASSERT_TRUE(IR::Read_Irf_File(f, 1, b, why)) << why;
  const std::string text = slurp(f);
  // Stars are how a Fortran style field shows a number too wide for it, and they could not be read
  // back.
  EXPECT_EQ(text.find('*'), std::string::npos) << text;
  // The error allowed is relative, so small values are held as tightly as large ones: about 617
  // for 1.2345678e9, but only some 2e-11 for 0.0000456.
  auto same = [&](float x, float y) { EXPECT_LE(std::fabs(x - y), 5e-7f * std::fabs(x)) << x << " read as " << y << "\n" << text; };
  for (std::size_t i = 0; i < 3; ++i) same(v.Wave[i], b.Wave[i]), same(v.Range[i], b.Range[i]), same(v.Shape[i], b.Shape[i]);
  for (std::size_t i = 0; i < 2; ++i) same(v.Asym[i], b.Asym[i]);
  same(v.Cthm, b.Cthm);
  // Values the decimals carry keep the file's columns.
  EXPECT_NE(text.find("WAVE     1.540562     1.54439      0.4985\n"), std::string::npos) << text;
}
