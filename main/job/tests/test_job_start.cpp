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
