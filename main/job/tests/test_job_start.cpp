// Starting the main program on a control file: the head scan, the data file
// of a single-pattern job and the argument vector.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "main/model/job_start.h"

namespace fs = std::filesystem;

namespace {

TEST(JobStart, HeadDataFileAndArguments) {
  const fs::path dir = fs::temp_directory_path() / ("job_start_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  std::ofstream("multi.pcr") << "Title\nNPATT 1 1\n!Nph\n 1 0\n!Job Npr\n  -1   5\n";
  std::ofstream("single.pcr") << "Title\n!Job Npr Nph\n   2   5   1\n";
  const auto m = Refinement_Job::Scan_Control_File_Head("multi.pcr");
  EXPECT_TRUE(m.Read && m.Multi_Pattern);
  EXPECT_EQ(m.Job, -1);
  const auto s = Refinement_Job::Scan_Control_File_Head("single.pcr");
  EXPECT_FALSE(s.Multi_Pattern);
  EXPECT_EQ(s.Job, 2);
  EXPECT_FALSE(Refinement_Job::Scan_Control_File_Head("none.pcr").Read);

  // The short scan of the plotting program: NPATT in lines 1-4, "!Job"
  // anywhere in a line of the next 6 (the values line not counted).
  const struct {
    const char* text;
    bool multi;
    int job;
  } heads[] = {{"T\n\n\n\nNPATT 1\n!Job\n 2\n", false, 2},
               {"T\n\n\nNPATT 1\n", true, 0},
               {"T\n  ! !Job Npr\n  -3 5\n", false, -3},
               {"T\n!Job\n 1 5\n!Job\n 2 5\n", false, 2},
               {"1\n2\n3\n4\n5\n6\n!Job\n 2\n", false, 0},
               {"1\n2\n3\n4\n5\n!Job\n 2\n", false, 2}};
  for (const auto& c : heads) {
    std::ofstream("short.pcr") << c.text;
    const auto h = Refinement_Job::Scan_Control_File_Head("short.pcr", Refinement_Job::Head_Scan_Rules{});
    EXPECT_EQ(h.Multi_Pattern, c.multi) << c.text;
    EXPECT_EQ(h.Job, c.job) << c.text;
  }

  const struct {
    bool single;
    int job;
    const char* files;  // data files present
    bool needs;
  } cases[] = {{true, 0, "", true},         {true, -1, "", true},      {true, 2, "", false},
               {false, 0, "", false},       {true, 0, "a.int", false}, {true, 1, "a.csv", false}};
  for (const auto& c : cases) {
    for (const char* e : {"a.dat", "a.int", "a.csv"}) fs::remove(e);
    if (*c.files) std::ofstream(c.files) << "1\n";
    EXPECT_EQ(Refinement_Job::Needs_Data_File(c.single, c.job, "a"), c.needs) << c.job << " " << c.files;
  }
  std::ofstream("a.dat") << "1\n";
  EXPECT_EQ(Refinement_Job::Find_Data_File("a"), "a.dat");  // .dat before .int and .csv

  // Folders dropped, blanks kept inside one argument.
  EXPECT_EQ(Refinement_Job::Main_Program_Arguments("zdvk", "/my data/abc def", ""),
            (std::vector<std::string>{"zdvk", "abc def"}));
  EXPECT_EQ(Refinement_Job::Main_Program_Arguments("zdvk ", "C:\\runs\\abc", "D:\\x\\my pattern"),
            (std::vector<std::string>{"zdvk", "abc", "my pattern"}));
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace
