// The job's files, stop file and stamps, and the console program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "lib/maths/strings/fortran_io.h"
#include "main/data/observed_data.h"
#include "main/job/console.h"
#include "main/job/cycle_driver.h"
#include "main/job/job.h"
#include "platform/os.h"
#include "tests/support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace Refinement_Job;
using Console_Program::Split_Command_Line;

// The tests work in a scratch directory, so the examples are reached through the source directory
// and not by a relative path.
const fs::path kExamples = fs::path(TELK_SOURCE_DIR) / "examples";

using test_support::file_text;
using Scratch = test_support::WorkDir;

// Each row is joined to one line and split again, so an argument containing blanks, such as "data
// file 1.dat", has to survive the round trip as one word.
TEST(ConsoleCommandLine, WordsOfATableOfCommandLines) {
  struct Row {
    std::vector<std::string> args;
    const char *code, *dat, *ext, *third;
  };
  // A lone code also serves as the data code, and a final ".pcr" is dropped from the code while
  // other dots stay: "ab.c.pcr" gives "ab.c". The data extension is cut to six characters with its
  // dot, so ".dat2007" becomes ".dat20".
  const std::vector<Row> rows = {
      {{"abc", "data file 1.dat"}, "abc", "data file 1", ".dat", ""},
      {{"x.pcr"}, "x", "x", "", ""},
      {{"x", "y", "lprompt"}, "x", "y", "", "lprompt"},
      {{"x", "y", "run1"}, "x", "y", "", "run1"},
      {{"x", "y.xrdml"}, "x", "y", ".xrdml", ""},
      {{"x", "y.dat2007"}, "x", "y", ".dat20", ""},
      {{"my run/ab.c.pcr", "d"}, "my run/ab.c", "d", "", ""},
  };
  for (const Row& r : rows) {
    const std::string line = Console_Program::Join_Arguments(r.args);
    SCOPED_TRACE(line);
    const auto w = Split_Command_Line(line);
    EXPECT_EQ(w.Code, r.code);
    EXPECT_EQ(w.Dat_Code, r.dat);
    EXPECT_EQ(w.Dat_Ext, r.ext);
    EXPECT_EQ(w.Third, r.third);
  }
  // The command line is kept whole, however long.
  const std::string long_code(400, 'a');
  EXPECT_EQ(Split_Command_Line(Console_Program::Join_Arguments({long_code})).Code, long_code);
}

TEST(JobFiles, NamesByKindPatternAndPhase) {
  Job job;
  Run_Model::Control_File_Model m;
  m.Job_Code = "zn";
  m.Pattern(1).Dat_Name = "d1";
  m.Pattern(1).Dat_Ext = ".xy";
  m.Pattern(2).Dat_Name = "d2";
  // Without Numbering the pattern number is left out of the name. Data files take the pattern's
  // own data name instead of the job code, with ".dat" when no extension is set, as for pattern 2.
  EXPECT_EQ(Job_File_Name(job, m, 11, 1, -1), "zn.prf");
  EXPECT_EQ(Job_File_Name(job, m, 5, 2, 0), "d2.dat");
  EXPECT_EQ(Job_File_Name(job, m, 17, 0, 0), "zn.ins");
  job.Numbering = true;
  // The columns are kind, number, phase and expected name. Kind 11 puts the phase after the
  // pattern, so 2 and -3 give "_23", and -1 adds no phase. Kinds 6 and 10 put it before the
  // underscore: 12 and 3 give "zn3_12". Kind 22 leaves out pattern number 1. Kind 17 changes from
  // ".ins" to a numbered ".inp" when the number is not 0, and kinds 1, 5 and 16 ignore Numbering.
  const std::vector<std::tuple<int, int, int, const char*>> rows = {
      {11, 2, -1, "zn_2.prf"}, {11, 2, -3, "zn_23.prf"}, {6, 12, 3, "zn3_12.hkl"}, {10, 1, 16, "zn16_1.hkl"},
      {17, 0, 0, "zn.ins"},     {17, 105, 0, "zn_105.inp"}, {22, 1, 2, "zn2_cltr.int"}, {22, 2, 2, "zn2_2_cltr.int"},
      {7, 0, 0, "zn_.fou"},     {16, 1, 0, "zn.new"},     {5, 1, 0, "d1.xy"},           {1, 0, 0, "zn.pcr"}};
  for (const auto& [kind, n, phase, name] : rows) EXPECT_EQ(Job_File_Name(job, m, kind, n, phase), name) << kind;
}

TEST(JobFiles, OpenErrorsAndDataFallbacks) {
  Scratch s;
  Job job;
  Run_Model::Control_File_Model m;
  m.Job_Code = "none";
  m.Pattern(1).Dat_Name = "obs";
  // A failed open does not throw; it sets Job_Error_Flag and Job_Error_Text, which the test reads
  // after each call.
  Open_Job_File(job, m, Kind_Control, 0, 0);
  EXPECT_TRUE(job.Job_Error_Flag);
  EXPECT_EQ(job.Job_Error_Text, " => Error opening file: none.pcr Unit: 1");
  // The flag is cleared by hand so that the next check reflects only the next open.
  job.Job_Error_Flag = false;
  Open_Job_File(job, m, Kind_Data, 1, 0);
  EXPECT_TRUE(job.Job_Error_Flag);
  // After a search that finds nothing, Dat_Ext is left at the last extension tried.
  EXPECT_EQ(m.Pattern(1).Dat_Ext, ".xrdml");
  // Searching backwards from position 0 tests for a prefix. The text is compared only up to "(in "
  // because the directory that follows changes from run to run.
  EXPECT_EQ(job.Job_Error_Text.rfind(" ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=obs Unit: 4"
                                     " -> none of these files exists: obs.dat, obs.uxd, obs.acq, obs.csv, obs.udf, obs.jcp,"
                                     " obs.xrdml (in ",
                                     0),
            0u)
      << job.Job_Error_Text;
  // The extension found is kept; an .xy file is not looked for.
  for (const auto& [made, found] : std::vector<std::pair<const char*, const char*>>{
           {"obs.xy", ""}, {"obs.csv", ".csv"}, {"obs.dat", ".dat"}}) {
    job.Job_Error_Flag = false;
    { std::ofstream(made) << "1 2\n"; }
    // The extension left by the previous pass would steer the search, so it is cleared. The files
    // themselves stay: obs.csv still exists when obs.dat is made, and obs.dat wins because it
    // comes first in the search.
    m.Pattern(1).Dat_Ext.clear();
    Open_Job_File(job, m, Kind_Data, 1, 0);
    EXPECT_EQ(job.Job_Error_Flag, *found == 0) << made;
    if (*found) {
      EXPECT_EQ(m.Pattern(1).Dat_Ext, found);
    }
    // Each pass opens its data file on unit 4, so the unit is released before the next one.
    fortran_io::close_unit(4);
  }
  // An explicit extension is tried first, and once.
  m.Pattern(1).Dat_Ext = ".xy";
  EXPECT_EQ(Observed_Data::Data_File_Tries(m, 1).front(), "obs.xy");
  EXPECT_EQ(Observed_Data::Data_File_Tries(m, 1).size(), 7u);
  // The last pass of the loop found obs.dat and left the flag false, so a true flag here comes
  // from the unknown kind 23.
  Open_Job_File(job, m, 23, 0, 0);
  EXPECT_TRUE(job.Job_Error_Flag);
  EXPECT_EQ(job.Job_Error_Text.rfind(" => Illegal option nopf:", 0), 0u);
}

TEST(StopFile, OnlyARequestWrittenDuringTheJobCounts) {
  Scratch s;
  // The environment belongs to the whole process, so the old value is kept and put back at the
  // end. The checks in between are EXPECTs, which let the test go on to that line after a failure.
  const auto suite = platform::get_env("ZANDROVI");
  platform::set_env("ZANDROVI", s.dir.path.string());
  EXPECT_EQ(Stop_File_Path(), (s.dir.path / "zandrovi.tmp").string());
  Job job;
  Run_Model::Control_File_Model m;
  m.NCY = 10;
  int cycle = 3;
  { std::ofstream("zandrovi.tmp") << "  ZANDROVI FINISH REQUIRED  \n"; }
  // The pauses keep the file's write time and Job_Start clearly apart even where file times are
  // coarse. Here the file is older than the job and is ignored; the next one is newer and counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  job.Job_Start = fs::file_time_type::clock::now();
  EXPECT_EQ(Check_Stop_File(job, m, cycle), 0);  // left by an earlier run
  EXPECT_EQ(cycle, 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  { std::ofstream("zandrovi.tmp") << "  ZANDROVI FINISH REQUIRED  \n"; }
  // A finish request returns 1 and moves the cycle to NCY + 1, here 10 + 1 = 11, past the last
  // cycle. The blanks around the text do not matter.
  EXPECT_EQ(Check_Stop_File(job, m, cycle), 1);
  EXPECT_EQ(cycle, 11);
  { std::ofstream("zandrovi.tmp") << "ZANDROVI STOP REQUIRED\n"; }
  // A stop request returns 2. The same words in lower case, tried next, are no request and return
  // 0.
  EXPECT_EQ(Check_Stop_File(job, m, cycle), 2);
  { std::ofstream("zandrovi.tmp") << "zandrovi stop required\n"; }
  EXPECT_EQ(Check_Stop_File(job, m, cycle), 0);
  // With ZANDROVI set the file is read there only, never in the working
  // directory; with it unset (blank) in the working directory.
  fs::create_directory("suite");
  platform::set_env("ZANDROVI", (s.dir.path / "suite").string());
  { std::ofstream("zandrovi.tmp") << "ZANDROVI STOP REQUIRED\n"; }
  // The working directory holds a valid stop request at this point, so 0 shows that it is not
  // consulted while ZANDROVI names another directory.
  EXPECT_EQ(Check_Stop_File(job, m, cycle), 0);
  { std::ofstream("suite/zandrovi.tmp") << "ZANDROVI STOP REQUIRED\n"; }
  EXPECT_EQ(Check_Stop_File(job, m, cycle), 2);
  fs::remove("suite/zandrovi.tmp");
  platform::set_env("ZANDROVI", "");
  EXPECT_EQ(Stop_File_Path(), "zandrovi.tmp");
  // The request answered here is the one written to the working directory earlier; the copy in
  // suite has been removed.
  EXPECT_EQ(Check_Stop_File(job, m, cycle), 2);
  platform::set_env("ZANDROVI", suite.value_or(""));
}

TEST(JobStamps, StartLineFromDateAndTime) {
  // The date comes in as year, month, day and goes out as day/month/year; the time gets its
  // colons: "090703.250" becomes 09:07:03.250.
  EXPECT_EQ(Stamp_Line(" => START Date:", "20170305", "090703.250"), " => START Date:05/03/2017  Time => 09:07:03.250");
  std::string d, t;
  // The current time cannot be compared with a fixed text, so only the lengths and the fixed start
  // are checked. The two outputs have the shapes used above: 8 characters of date, 10 of time.
  const std::string line = Date_Time_Text(&d, &t);
  EXPECT_EQ(line.size(), 40u);
  EXPECT_EQ(line.substr(0, 10), "    Date: ");
  EXPECT_EQ(d.size(), 8u);
  EXPECT_EQ(t.size(), 10u);
}

// The time reported is the job's elapsed time, also while the process waits.
TEST(JobStamps, TimerGivesTheElapsedTimeOfTheJob) {
  std::ostringstream out;
  Job job;
  job.Screen = &out;
  // Option 1 starts the timing and option 2 writes the time passed since then to the job's screen.
  Cpu_Timer(job, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Cpu_Timer(job, 2);
  const std::string text = out.str();
  const auto at = text.find("CPU Time:");
  ASSERT_NE(at, std::string::npos) << text;
  // The figure is in the ten characters after the nine of "CPU Time:". A sleeping process uses
  // almost no processor time, so a value near 0.3 has to be elapsed time. The bound is a little
  // below 0.3 to allow for rounding, and there is no upper bound because a busy machine may wake
  // the test late.
  EXPECT_GE(std::stof(text.substr(at + 9, 10)), 0.29f) << text;
  EXPECT_NE(text.find(" minutes"), std::string::npos);
}

TEST(ConsoleLines, ScreenLinesAndMessageValues) {
  std::ostringstream out;
  Job job;
  job.Screen = &out;
  // An empty line comes out as two blanks. Other text gets " => " in front and loses its trailing
  // blanks, while a line that already starts with " =>" is not marked twice.
  Write_Screen_Line(job, "");
  Write_Screen_Line(job, "  kept leading blanks   ");
  Write_Screen_Line(job, " => as is");
  // The last argument selects the values added: 1 the integer, 2 the real, 3 both, 0 neither. The
  // real has four decimals on the console, so 0.00012 prints as 0.0001.
  Write_Message_Value(job, " Number of processed files: ", 7, 0.0f, 1);
  Write_Message_Value(job, " Value:", 0, 0.00012f, 2);
  Write_Message_Value(job, "=> both", 3, 2.5f, 3);
  Write_Message_Value(job, " nothing", 3, 2.5f, 0);
  EXPECT_EQ(out.str(),
            "  \n"
            " =>   kept leading blanks\n"
            " => as is\n"
            " =>  Number of processed files:       7\n"
            " =>  Value:          0.0001\n"
            " => both       3 and           2.5000\n"
            " =>  nothing\n");
}

TEST(ConsoleLines, OneCompositionWithTheConsoleAndTheWindowedForms) {
  struct Case {
    std::string text;
    int i;
    float r;
    int sel;
    std::string console, windowed;
  } cases[] = {
      {" Number of processed files: ", 7, 0, 1, " =>  Number of processed files:       7",
       " => Number of processed files:       7"},
      {" Value:", 0, 0.00012f, 2, " =>  Value:          0.0001", " => Value:  0.120000E-03"},
      {"=> both", 3, 2.5f, 3, " => both       3 and           2.5000", "   => both       3and    2.50000"},
      {" x", 3, 2.5f, 0, " =>  x", " => x"},
  };
  // Both forms are built from the same arguments, so a difference lies in the layout alone. The
  // windowed form drops the text's leading blank and shows 0.00012 as 0.120000E-03, where the
  // console rounds it to 0.0001.
  for (const Case& c : cases) {
    EXPECT_EQ(Message_Value_Line(c.text, c.i, c.r, c.sel, Message_Form::Console), c.console) << c.text;
    EXPECT_EQ(Message_Value_Line(c.text, c.i, c.r, c.sel, Message_Form::Windowed), c.windowed) << c.text;
  }
  // The windowed line holds at most 132 characters.
  EXPECT_EQ(Message_Value_Line(std::string(200, 'a'), 1, 0, 1, Message_Form::Windowed).size(), 132u);
  // The console line is not cut: 4 characters of " => ", 200 of text and an integer field of 8
  // make 212.
  EXPECT_EQ(Message_Value_Line(std::string(200, 'a'), 1, 0, 1, Message_Form::Console).size(), 4u + 200u + 8u);
}

TEST(ConsoleProgram, MissingControlFileEndsWithStatusOne) {
  Scratch s;
  std::istringstream in;
  std::ostringstream out;
  EXPECT_EQ(Console_Program::Console_Main({"nothing"}, in, out), 1);
  const std::string o = out.str();
  EXPECT_NE(o.find("                     (Multi_Pattern: Linux-version)\n"), std::string::npos);
  EXPECT_NE(o.find(" => Error opening file: nothing.pcr Unit: 1\n"), std::string::npos) << o;
}

TEST(ConsoleProgram, PromptModeThroughAPipe) {
  Scratch s;
  // An empty answer ends the program with a message. Piped input is not echoed, so the message
  // follows the prompt on the same line of the output.
  std::istringstream in("\n");
  std::ostringstream out;
  EXPECT_EQ(Console_Program::Console_Main({}, in, out), 1);
  EXPECT_NE(out.str().find("  ==> Give the code of the files (xx for xx.pcr):  =>   No input file has been provided!\n"),
            std::string::npos)
      << out.str();
  // A typed code is taken as typed, ".pcr" included.
  std::istringstream in2("abc.pcr\n");
  std::ostringstream out2;
  // On the command line a final ".pcr" is dropped from the code; at the prompt it is not, so the
  // program looks for abc.pcr.pcr.
  EXPECT_EQ(Console_Program::Console_Main({}, in2, out2), 1);
  EXPECT_NE(out2.str().find("Error opening file: abc.pcr.pcr Unit: 1"), std::string::npos) << out2.str();
}

TEST(ConsoleProgram, TheExampleRefinesWithALog) {
  Scratch s;
  // The run rewrites its control file, so it works on copies and the example itself stays
  // unchanged.
  for (const char* f : {"zn2dobdc.pcr", "zn2dobdc.dat"}) fs::copy_file(kExamples / "zn2dobdc" / f, f);
  { std::ofstream("zn2dobdc.out") << "listing of an earlier run\n"; }
  std::istringstream in;
  std::ostringstream out;
  // The third word names the log: "run1" sends the progress lines to run1.log, and the console
  // output only says where they went.
  const int status = Console_Program::Console_Main({"zn2dobdc", "zn2dobdc.dat", "run1"}, in, out);
  const std::string log = file_text("run1.log");
  EXPECT_NE(out.str().find("    Zandrovi log-output in file: run1.log\n"), std::string::npos) << out.str();
  EXPECT_NE(log.find(" => Reading control file *.PCR ...\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Error reading the PCR file"), std::string::npos) << log;
  EXPECT_EQ(status, 0) << log;
  EXPECT_NE(log.find(" => END\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" ===================>>> CYCLE: 1\n"), std::string::npos) << log;
  const std::string listing = file_text("zn2dobdc.out");
  // The listing has to begin with the banner and hold nothing of the earlier text, which shows
  // that the old file was replaced and not appended to.
  EXPECT_EQ(listing.rfind("\n\n        **********************************************************\n", 0), 0u);
  EXPECT_NE(listing.find(" => PCR file code: zn2dobdc\n"), std::string::npos);
  EXPECT_EQ(listing.find("listing of an earlier run"), std::string::npos);
  EXPECT_NE(file_text("zn2dobdc.sum").find(" => Rp:"), std::string::npos);
  // The control file is rewritten with the refined values and the final Chi2.
  EXPECT_NE(file_text("zn2dobdc.pcr").find("! Current global Chi2"), std::string::npos);
  // Temporary output files have to be renamed or removed by the time the program returns; a
  // remaining .tmp file would mean that one was neither.
  for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

}  // namespace

namespace {

// A stop request after the third cycle (as the windowed build's stop file
// makes it): the summary holds that cycle's results and says where the run
// stopped; the files the run did not reach keep their earlier copies.
TEST(StopRequest, TheSummaryKeepsTheLastCycleAndSaysWhereTheRunStopped) {
  Scratch s;
  for (const char* f : {"zn2dobdc.pcr", "zn2dobdc.dat"}) fs::copy_file(kExamples / "zn2dobdc" / f, f);
  { std::ofstream("zn2dobdc.prf") << "profile of an earlier run\n"; }
  { std::ofstream("zn2dobdc.sum") << "summary of an earlier run\n"; }
  // The text is read before the run so that the file can be compared with it afterwards.
  const std::string pcr = file_text("zn2dobdc.pcr");
  Job job;
  std::ostringstream screen;
  job.Screen = &screen;
  Cycle_Driver::Cycle_Run cycles;
  Cycle_Driver::Wire_Job_Steps(job, cycles, Cycle_Driver::Report_Cycle,
                               [](Run_Model::Control_File_Model&, Job&, Cycle_Driver::Cycle_Run& run, int& current) {
                                 // The step's return value decides whether the cycles go on: 1 and
                                 // 2 return true, and 3 sets the stop text and returns false. That
                                 // text comes back in the Job_End.
                                 if (current < 3) return true;
                                 run.Stop_Text = "ZANDROVI INTERRUPTED";
                                 return false;
                               });
  Run_Model::Control_File_Model m;
  m.Job_Code = "zn2dobdc";
  m.Pattern(1).Dat_Name = "zn2dobdc";
  m.Pattern(1).Dat_Ext = ".dat";
  const Job_End r = Run_Refinement_Job(job, m, 0);
  EXPECT_TRUE(r.Stopped);
  EXPECT_EQ(r.Text, "ZANDROVI INTERRUPTED");
  const std::string sum = file_text("zn2dobdc.sum");
  EXPECT_NE(sum.find(" => Rp:"), std::string::npos) << sum;
  EXPECT_NE(sum.find("==> ATOM PARAMETERS:"), std::string::npos) << sum;
  EXPECT_NE(sum.find(" => The run was stopped at cycle    3\n"), std::string::npos) << sum;
  EXPECT_NE(file_text("zn2dobdc.out").find(" => The run was stopped at cycle    3\n"), std::string::npos);
  // The control file and profile are outputs of a completed run, so both keep their earlier text
  // here, whereas the summary has been replaced.
  EXPECT_EQ(file_text("zn2dobdc.pcr"), pcr);
  EXPECT_EQ(file_text("zn2dobdc.prf"), "profile of an earlier run\n");
  for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

// A failure of the final output after the cycles ended (here the control
// file is not written): the listing, the summary and the profile of the run
// are kept and say so, the control file stays as it was, the job stops.
TEST(FinalOutput, AFailureKeepsTheListingSummaryAndProfile) {
  Scratch s;
  for (const char* f : {"zn2dobdc.pcr", "zn2dobdc.dat"}) fs::copy_file(kExamples / "zn2dobdc" / f, f);
  { std::ofstream("zn2dobdc.prf") << "profile of an earlier run\n"; }
  std::string pcr = file_text("zn2dobdc.pcr");
  const auto ncy = pcr.find("\n 40  0.10");
  ASSERT_NE(ncy, std::string::npos);
  // Four characters, the line break and " 40", are replaced by four others, so the columns after
  // them do not move. The ASSERT above matters because replace throws when given npos.
  pcr.replace(ncy, 4, "\n  2");  // two cycles
  { std::ofstream("zn2dobdc.pcr", std::ios::binary) << pcr; }
  Job job;
  std::ostringstream screen;
  job.Screen = &screen;
  Cycle_Driver::Cycle_Run cycles;
  Cycle_Driver::Wire_Job_Steps(job, cycles, Cycle_Driver::Report_Cycle,
                               [](Run_Model::Control_File_Model&, Job&, Cycle_Driver::Cycle_Run&, int&) { return true; });
  // The wired step is copied before the member is overwritten. Calling job.Write_Final_Results
  // from inside the new step would call the new step again without end.
  const auto write = job.Write_Final_Results;
  job.Write_Final_Results = [write](Run_Model::Control_File_Model& m, Job& j) {
    // With Pcr at 0 the real step leaves the control file alone but still writes its other
    // results. The error is raised only after it returns, so the failure comes when the profile
    // has already been produced.
    m.Pcr = 0;
    write(m, j);
    j.Job_Error_Flag = true;
    j.Job_Error_Text = " The control file zn2dobdc.pcr is not written: the text written does not read back";
  };
  Run_Model::Control_File_Model m;
  m.Job_Code = "zn2dobdc";
  m.Pattern(1).Dat_Name = "zn2dobdc";
  m.Pattern(1).Dat_Ext = ".dat";
  const Job_End r = Run_Refinement_Job(job, m, 0);
  EXPECT_TRUE(r.Stopped);
  EXPECT_EQ(file_text("zn2dobdc.pcr"), pcr);
  // The profile has to be new although the job stopped: unlike a stop during the cycles, a failure
  // at this stage keeps what the finished cycles gave.
  EXPECT_NE(file_text("zn2dobdc.prf"), "profile of an earlier run\n") << r.Text << screen.str().substr(screen.str().size() > 2000 ? screen.str().size() - 2000 : 0);
  for (const char* f : {"zn2dobdc.out", "zn2dobdc.sum"}) {
    const std::string t = file_text(f);
    EXPECT_NE(t.find("Rwp"), std::string::npos) << f;
    EXPECT_NE(t.find(" => The final output failed: The control file zn2dobdc.pcr is not written"), std::string::npos) << f;
  }
  for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

// A refinement that cannot go on (a zero scale leaves every intensity
// parameter without a derivative) ends through the stop box with status 1
// and leaves the control file and the profile file alone.
TEST(ConsoleProgram, AFailedRefinementEndsWithStatusOneAndNoFinalFiles) {
  Scratch s;
  for (const char* f : {"zn2dobdc.pcr", "zn2dobdc.dat"}) fs::copy_file(kExamples / "zn2dobdc" / f, f);
  std::string pcr = file_text("zn2dobdc.pcr");
  const auto at = pcr.find("  0.00600     0.00000");
  ASSERT_NE(at, std::string::npos);
  // Only the first nine characters of the text found are replaced, turning the scale 0.00600 into
  // 0.00000 at the same width, so the following fields keep their columns.
  pcr.replace(at, 9, "  0.00000");
  { std::ofstream("zn2dobdc.pcr", std::ios::binary) << pcr; }
  std::istringstream in;
  std::ostringstream out;
  EXPECT_EQ(Console_Program::Console_Main({"zn2dobdc", "zn2dobdc.dat"}, in, out), 1) << out.str();
  EXPECT_EQ(out.str().find(" => END\n"), std::string::npos) << out.str();
  EXPECT_EQ(file_text("zn2dobdc.pcr"), pcr);
  // No profile was copied in beforehand, so a file here could only come from the failed run.
  EXPECT_FALSE(fs::exists("zn2dobdc.prf"));
  for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

}  // namespace

namespace {

// zn2dobdc with its linker carbons as one rigid group in Cartesian
// coordinates: the control file is read whole, set up and refined to the
// end, and written back in the rigid-body layout.
TEST(ConsoleProgram, ARigidBodyPhaseRunsToTheEnd) {
  Scratch s;
  for (const char* f : {"zn2dobdc.pcr", "zn2dobdc.dat"}) fs::copy_file(kExamples / "zn2dobdc" / f, f);
  std::istringstream src(file_text("zn2dobdc.pcr"));
  std::string pcr;
  int n = 0;
  for (std::string l; std::getline(src, l);) {
    ++n;
    if (n == 36) l.replace(24, 4, "   4");
    // lab is a copy, so the comparisons below still see the old label after l has been renamed. A
    // line shorter than six characters gives a shorter lab, which matches none of them.
    const std::string lab = l.substr(0, 6);
    if (lab == "Zn1   ") l.replace(0, 6, "Zn    ");
    if (lab == "O1    ") l.replace(0, 6, "OA    ");
    if (lab == "O2    ") l.replace(0, 6, "OB    ");
    if (lab == "O3    ") l.replace(0, 6, "OC    ");
    pcr += l + "\n";
    if (lab == "C1    ") {
      // The line after C1 is read and dropped, and three lines take its place, the second ending
      // in the two integers 1 1.
      std::getline(src, l), ++n;
      pcr += "   0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n";
      pcr += "   0.0 0.0 0.0 0.32 0.22 0.19 0.0 0.0 1 1\n";
      pcr += "   0.0 0.0 0.0 0.0 0.0 0.0 0.0\n";
    } else if (lab == "C2    " || lab == "C3    " || lab == "C4    ") {
      // For C2, C3 and C4 the following line is kept, and two lines are added after it: a
      // coordinate triple of the atom's own and a line of zeros.
      std::getline(src, l), ++n;
      pcr += l + "\n";
      pcr += lab == "C2    " ? "   1.2 0.5 0.3\n" : lab == "C3    " ? "   0.4 1.3 -0.2\n" : "   -0.9 0.7 0.6\n";
      pcr += "   0.0 0.0 0.0\n";
    }
  }
  { std::ofstream("zn2dobdc.pcr", std::ios::binary) << pcr; }
  std::istringstream in;
  std::ostringstream out;
  // Exit status 0 alone does not show that the group was handled, so the log is also searched for
  // the messages about a read error and about parts not treated or not set up.
  EXPECT_EQ(Console_Program::Console_Main({"zn2dobdc", "zn2dobdc.dat", "run1"}, in, out), 0);
  const std::string log = file_text("run1.log");
  EXPECT_EQ(log.find("Error reading the PCR file"), std::string::npos) << log;
  EXPECT_EQ(log.find("Not treated by this program"), std::string::npos) << log;
  EXPECT_EQ(log.find("not set up by this program"), std::string::npos) << log;
  // The rewritten control file keeps the group: its head line and degrees flag.
  const std::string now = file_text("zn2dobdc.pcr");
  EXPECT_NE(now.find("P16:SAT   DEG  KIND"), std::string::npos) << now;
  for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

}  // namespace
