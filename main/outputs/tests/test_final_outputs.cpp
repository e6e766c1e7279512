// The updated control file of the final output: which file, and what is
// reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/outputs/final_outputs.h"
#include "main/reader/control_reader.h"
#include "tests/support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::file_text;

const fs::path kWriterData = fs::path(TELK_SOURCE_DIR) / "main/writer/tests/data";

// Copies the control file into the current directory, so a WorkDir must exist before the call. A
// failed ASSERT here ends only this helper, not the test that called it.
void read_variants(Run_Model::Control_File_Model& m, std::ostringstream& screen) {
  fs::copy_file(kWriterData / "variants.pcr", "variants.pcr");
  m.Screen = &screen;
  m.Job_Code = "variants";
  m.Pattern(1).Dat_Name = "SiC_Zn";
  m.Pattern(1).Dat_Ext = ".dat";
  ASSERT_TRUE(fortran_io::open_unit(1, "variants.pcr", fortran_io::UnitMode::Read));
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  ASSERT_EQ(TELK_String_Utilities::FindFMT_Status, 0);
}

// Only a final Chi2 above the initial one leads to variants.new, and a calculation-only job or a
// sequential series overrides even that. The last three rows share the Chi2 values 3 and 2, so the
// job and the series mode alone decide between them.
TEST(UpdatedControlFile, RewriteOrNewFileByTheChi2Rule) {
  struct Row {
    float final_chi2, initial_chi2;
    int job, seq;
    const char* file;
    bool warning;
  };
  const Row rows[] = {
      {1.0f, 2.0f, 0, 0, "variants.pcr", false},  // improved: the file read is rewritten
      {3.0f, 2.0f, 0, 0, "variants.new", true},   // worse: a new file, with the warning
      {3.0f, 2.0f, 2, 0, "variants.pcr", false},  // a calculation-only job: rewritten
      {3.0f, 2.0f, 0, 1, "variants.pcr", false},  // sequential series: rewritten
  };
  for (const Row& r : rows) {
    // A fresh directory for each row keeps a file written by one row from satisfying the checks of
    // the next.
    test_support::WorkDir work;
    std::ostringstream screen;
    Run_Model::Control_File_Model m;
    read_variants(m, screen);
    m.Global_Chi2 = r.final_chi2;
    m.Pattern(1).Job = r.job;
    m.Seq_Mode = r.seq;
    // Taken before the call, since three of the rows overwrite this very file.
    const std::string old = file_text("variants.pcr");
    const auto w = Final_Outputs::Write_Updated_Control_File(m, r.initial_chi2);
    SCOPED_TRACE(r.file);
    EXPECT_EQ(w.Status, Pcr_Writer::Write_Status::Written) << w.Message;
    EXPECT_EQ(w.Path, r.file);
    const std::string text = file_text(r.file);
    EXPECT_NE(text, old);
    // The new file carries Pcr 2, the rewritten one Pcr 1.
    EXPECT_NE(text.find(r.warning ? "   0   0   1   0   2   0   4" : "   0   0   1   0   1   0   4"), std::string::npos);
    EXPECT_EQ(screen.str().find(" Current parameters are saved in a file of extension NEW") != std::string::npos,
              r.warning);
    if (r.warning) {
      // When a new file is made, the control file that was read must stay unchanged.
      EXPECT_EQ(file_text("variants.pcr"), old);
    }
    EXPECT_FALSE(m.Main_Error);
  }
}

TEST(UpdatedControlFile, AFailedWriteIsReportedAndEndsTheRunWithAnError) {
  test_support::WorkDir work;
  std::ostringstream screen;
  Run_Model::Control_File_Model m;
  read_variants(m, screen);
  m.Pcr = 2;
  // A directory that already has the output's name makes opening the file fail. The failure has to
  // show in three places: the returned status, the model's error flag with its message, and the
  // screen.
  fs::create_directory("variants.new");
  const auto w = Final_Outputs::Write_Updated_Control_File(m, 1.0e8f);
  EXPECT_EQ(w.Status, Pcr_Writer::Write_Status::Failed);
  EXPECT_TRUE(m.Main_Error);
  EXPECT_NE(m.Main_Error_Mess.find("Error opening file: variants.new"), std::string::npos);
  EXPECT_NE(screen.str().find("(the old file is kept)"), std::string::npos) << screen.str();
}

}  // namespace
