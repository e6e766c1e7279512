// Built-in default instruments, empty numor records and the data
// directories taken from the environment.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "lib/io/instrument_data/instrument_data.h"
#include "lib/symmetry/magnetic/tests/magnetic_test_support.h"
#include "platform/os.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace TELK_Instrument_Data;

TEST(DefaultInstrument, LaueAndFourCircle) {
  Current_Instrm.Ang_Offsets[0] = 0.25f;
  Current_Instrm.Num_Disp = 2;
  Current_Instrm.Disp_Names[1] = "x";
  Current_Instrm.Wave_Min = 1.1f;
  Current_Instrm.Wave_Max = 1.3f;
  Current_Instrm_Set = false;

  const bool laue = true;
  Set_Default_Instrm(&laue);
  const auto& I = Current_Instrm;
  EXPECT_TRUE(Current_Instrm_Set);
  EXPECT_EQ(I.Name, "LaueDiff");
  EXPECT_EQ(I.Geom, "Laue");
  EXPECT_FLOAT_EQ(I.Wave_Min, 0.7f);
  EXPECT_FLOAT_EQ(I.Wave_Max, 5.5f);
  EXPECT_EQ(I.Geom_Code, 3);
  EXPECT_EQ(I.Alphas.rows(), 2560);
  EXPECT_EQ(I.Alphas.cols(), 1980);
  EXPECT_EQ(I.Num_Disp, 0);
  EXPECT_EQ(I.Disp_Names[1], "");
  EXPECT_FLOAT_EQ(I.Ang_Offsets[0], 0.25f);  // offsets are kept
  EXPECT_EQ(I.Ang_Names[0], "Gamma");
  EXPECT_FLOAT_EQ(I.Ang_Limits[3][0], -180.0f);
  EXPECT_FLOAT_EQ(Current_Orient.Wave, 2.0f);
  EXPECT_TRUE(Current_Orient.Orient_Set);

  const std::array<float, 2> band{0.8f, 3.2f};
  Set_Default_Instrm(&laue, &band);
  EXPECT_FLOAT_EQ(I.Wave_Min, 0.8f);
  EXPECT_FLOAT_EQ(I.Wave_Max, 3.2f);

  Set_Default_Instrm(nullptr, &band);  // the band is for the Laue default only
  Set_Default_Instrm();
  EXPECT_EQ(I.Geom, "4C-Diff High-Ch");
  EXPECT_EQ(I.Instrm_Info, "Default 4-cercles diffractrometer");
  EXPECT_FLOAT_EQ(I.Wave_Min, 0.8f);  // left as it was
  EXPECT_FLOAT_EQ(I.Wave_Max, 3.2f);
  EXPECT_EQ(I.Horiz_Pixels, 32);
  EXPECT_FLOAT_EQ(I.Anode_Gap, 2.0f);
  EXPECT_FLOAT_EQ(I.Ang_Limits[0][1], 130.0f);
  EXPECT_FLOAT_EQ(Current_Orient.Wave, 0.71f);
  // UB x UB_Inv is the identity.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += Current_Orient.UB[i][k] * Current_Orient.UB_Inv[k][j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-5);
    }
  EXPECT_NEAR(Current_Orient.UB[1][1], -0.1487497f, 1e-7);
}

TEST(DefaultInstrument, FileFormReadsBack) {
  test_support::TempDir d;
  const bool file = true, laue = true;
  for (const bool* kind : {static_cast<const bool*>(nullptr), &laue}) {
    Set_Default_Instrm(kind);
    const Diffractometer_Type first = Current_Instrm;
    std::ostringstream once;
    Write_Current_Instrm_Data(&once, &file);
    std::ofstream(d.file("d.geo")) << once.str();
    Init_Err_Instrument_Data();
    Read_Current_Instrm(d.file("d.geo"));
    ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
    std::ostringstream twice;
    Write_Current_Instrm_Data(&twice, &file);
    EXPECT_EQ(twice.str(), once.str());
    EXPECT_EQ(Current_Instrm.Name, first.Name);
    EXPECT_EQ(Current_Instrm.Geom, first.Geom);  // all 15 characters
    EXPECT_EQ(Current_Instrm.Geom_Code, first.Geom_Code);
    EXPECT_EQ(Current_Instrm.Det_Kind, 2);
    if (kind) {
      EXPECT_FLOAT_EQ(Current_Instrm.Wave_Max, first.Wave_Max);
    }
    EXPECT_EQ(Current_Instrm.Alphas, first.Alphas);
  }
}

TEST(EmptyNumors, SizesAndArrays) {
  Powder_Numor_Type p;
  Init_Powder_Numor(p, 7, 3, 2);
  p.Numor = 9;
  p.Title = "old";
  Init_Powder_Numor(p, 1600, 0, 1);
  EXPECT_EQ(p.Numor, 0);
  EXPECT_EQ(p.Title, "");
  EXPECT_EQ(p.Counts.rows(), 1600);
  EXPECT_EQ(p.Counts.cols(), 1);
  EXPECT_EQ(p.Counts(1599, 0), 0.0f);
  EXPECT_EQ(p.Per_Frame_Values.size(), 0u);
  Init_Powder_Numor(p, 1600);  // no frames: sizes only
  EXPECT_EQ(p.Num_Pixels, 1600);
  EXPECT_EQ(p.Counts.size(), 0u);

  SXTAL_Numor_Type s;
  Init_SXTAL_Numor(s, 4, 6, 3);
  EXPECT_EQ(s.Per_Frame_Values.rows(), 6);
  EXPECT_EQ(s.Counts.rows(), 4);
  s.File_Name = "f";
  s.Header_Lines = 5;
  Init_SXTAL_Numor(s);
  EXPECT_EQ(s.File_Name, "");
  EXPECT_EQ(s.Header_Lines, 0);
  EXPECT_EQ(s.Counts.size() + s.Per_Frame_Values.size(), 0u);
}

// Environment variables set (or unset) for one test, restored after it.
struct Env {
  std::vector<std::unique_ptr<magnetic_test::Env_Guard>> guards;
  void set(const std::string& name, const std::optional<std::string>& value) {
    guards.push_back(std::make_unique<magnetic_test::Env_Guard>(name, value));
  }
  ~Env() {
    while (!guards.empty()) guards.pop_back();
  }
};

TEST(DataDirectories, FromTheEnvironment) {
  test_support::TempDir d;
  Instrm_Word("PL1");  // the layout words are read once, from the real suite
  std::filesystem::create_directories(d.path / "suite/Docs");
  std::filesystem::create_directories(d.path / "raw");
  std::ofstream(d.path / "suite/Docs/raw_data_site.txt")
      << "DATA_SHARE  //fileserver/jqxdata\n";
  Env env;
  env.set("ZANDROVI", (d.path / "suite").string());
  const std::string raw = (d.path / "raw").string();
  for (const std::string& given : {raw, raw + "/", raw + "\\"}) {
    env.set("JQXDATA", given);
    Set_Raw_Data_Directory();
    EXPECT_EQ(Data_Root_Dir, raw + "/") << given;
    EXPECT_TRUE(Data_Root_Exists);
  }
  env.set("JQXDATA", std::nullopt);
  Set_Raw_Data_Directory();
  EXPECT_EQ(Data_Root_Dir, "//fileserver/jqxdata/");
  EXPECT_FALSE(Data_Root_Exists);

  env.set("TEMP", std::nullopt);
  env.set("TMP", raw);
  Set_Scratch_Directory();
  EXPECT_EQ(Scratch_Dir, raw + "/");
  EXPECT_TRUE(Scratch_Dir_Exists);
  env.set("TEMP", (d.path / "missing").string());
  EXPECT_FALSE(Initialize_Data_Directory());
  EXPECT_EQ(Scratch_Dir, (d.path / "missing").string() + "/");
  for (const char* v : {"TEMP", "TMP", "TMPDIR", "USERPROFILE"}) env.set(v, std::nullopt);
  EXPECT_TRUE(Initialize_Data_Directory());
  EXPECT_EQ(Scratch_Dir, "/tmp/");
}

}  // namespace
