// Sequential runs over numbered data files: names, command lines, the runs'
// order, files and log, with a stand-in job, and the console program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "main/job/console.h"
#include "main/job/sequential_runs.h"
#include "tests/support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace Sequential_Runs;
using test_support::file_text;
using Scratch = test_support::WorkDir;

// Opening the stream truncates, so a second call on the same path replaces the text. Fake_Job
// relies on this to put the latest run's tag into its result files. A failed open is not reported
// here.
void touch(const std::string& path, const std::string& text = "x\n") { std::ofstream(path) << text; }

// A temporary file of the commit beside name in the current folder.
bool temporary_beside(const std::string& name) {
  // rfind with start position 0 can match only at the beginning, so this is a prefix test:
  // "code.log.~1" counts as a temporary of "code.log", while "code.log" itself does not.
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().filename().string().rfind(name + ".~", 0) == 0) return true;
  return false;
}

TEST(SequentialNames, LayoutWidthsAndNumberedNames) {
  struct Row {
    int n, width;
  };
  // The width is the number of digits for 1 to 99999999, so 12345 gives 5. Zero, negative numbers
  // and anything from 100000000 up fall back to a field of 9.
  for (const Row r : {Row{1, 1}, {9, 1}, {10, 2}, {99, 2}, {12345, 5}, {99999999, 8}, {0, 9}, {-3, 9}, {100000000, 9}}) {
    int w = 0;
    EXPECT_EQ(Int_Format_Width(r.n, w), "(a,i" + std::to_string(r.width) + ")") << r.n;
    EXPECT_EQ(w, r.width) << r.n;
  }
  EXPECT_EQ(Numbered_Name("scan", 12), "scan12");
  EXPECT_EQ(Numbered_Name("d", 7, 3), "d007");
  // Four digits do not fit a field of 3, so the field is filled with asterisks as in Fortran
  // output, and the number is lost from the name.
  EXPECT_EQ(Numbered_Name("d", 1000, 3), "d***");
  // Without a width the name takes the one from Int_Format_Width. For 0 that is 9, and the field
  // is padded with blanks rather than zeros: eight blanks and the digit.
  EXPECT_EQ(Numbered_Name("d", 0), "d        0");
}

TEST(SequentialCommandLine, TableOfLines) {
  struct Row {
    const char* text;
    bool ok;
    const char* shown;  // after "cmd_line=" when not ok
    const char *code, *dat, *ext;
    int first, last;
    const char* switches;  // PRF HKL MIC DIS CALC, then pause
    int count;
    const char* temp;
  };
  // The second row accepts FIRST and LAST in either order, and switches left out count as off. In
  // "d.dat2007" the extension is cut to six characters with its dot, giving ".dat20". Switches may
  // be joined or separated by blanks: "ynynn n" and "y n y n n" both give PRF and MIC, and a sixth
  // letter sets the pause, which is on when absent.
  const std::vector<Row> rows = {
      {"code data.xy 5 3 y", true, "", "code", "data", ".xy", 5, 3, "y----p", 0, ""},
      {"code d 1 3", true, "", "code", "d", ".dat", 1, 3, "-----p", 0, ""},
      {"code d.dat2007 1 3 ynynn n", true, "", "code", "d", ".dat20", 1, 3, "y-y---", 0, ""},
      {"code d 1 3 y n y n n", true, "", "code", "d", ".dat", 1, 3, "y-y--p", 0, ""},
      {"code d 1 3 y y y y y n 12 -temp t.txt", true, "", "code", "d", ".dat", 1, 3, "yyyyy-", 12, "t.txt"},
      // Without switches "-temp" gives them and no temperature file.
      {"code d 1 3 -temp t.txt", true, "", "code", "d", ".dat", 1, 3, "-----p", 0, ""},
      {"code ../runs/d 1 3", true, "", "code", "../runs/d", ".dat", 1, 3, "-----p", 0, ""},
      {"code", false, "code", "", "", "", 0, 0, "", 0, ""},
      {"code data", false, "code data", "", "", "", 0, 0, "", 0, ""},
      {"code data 5", false, "5", "", "", "", 0, 0, "", 0, ""},
      {"code data x 3", false, "x 3", "", "", "", 0, 0, "", 0, ""},
  };
  for (const Row& r : rows) {
    Series_Options o;
    std::string shown;
    // The assertion ends the test on a wrong verdict, because the fields compared below mean
    // something only for a line that was accepted. The second argument true selects the form that
    // reads a pause character.
    ASSERT_EQ(Parse_Command_Line(r.text, true, o, shown), r.ok) << r.text;
    if (!r.ok) {
      EXPECT_EQ(shown, r.shown) << r.text;
      continue;
    }
    EXPECT_EQ(o.Code, r.code) << r.text;
    EXPECT_EQ(o.Dat_Code, r.dat) << r.text;
    EXPECT_EQ(o.Dat_Ext, r.ext) << r.text;
    EXPECT_EQ(o.First, r.first) << r.text;
    EXPECT_EQ(o.Last, r.last) << r.text;
    // The options are folded into one string in the column order of the table, so a single
    // comparison shows which switch differs: "y-y--p" is PRF and MIC on, pause on.
    const std::string got = std::string(o.Save_Prf ? "y" : "-") + (o.Save_Hkl ? "y" : "-") + (o.Save_Mic ? "y" : "-") +
                            (o.Save_Dis ? "y" : "-") + (o.Save_Calc ? "y" : "-") + (o.Pause ? "p" : "-");
    EXPECT_EQ(got, r.switches) << r.text;
    EXPECT_EQ(o.Start_Count, r.count) << r.text;
    EXPECT_EQ(o.Temperature_File, r.temp) << r.text;
  }
  // The windowed form reads no pause character: the count follows the switches.
  Series_Options o;
  std::string shown;
  // With the second argument false, the token after the five switches is taken as the count. The
  // same place holds the pause letter in the console form, so the two forms cannot share a command
  // line with a count.
  ASSERT_TRUE(Parse_Command_Line("code d 1 3 y y y y y 12", false, o, shown));
  EXPECT_EQ(o.Start_Count, 12);
  EXPECT_TRUE(o.Pause);
}

TEST(SequentialNames, NumberWidthFromTheFilesThere) {
  Scratch s("telk_seq");
  touch("data001.dat");
  touch("scan8.dat");
  Series_Options o;
  o.Dat_Code = "data";
  o.Dat_Ext = "dat";  // the dot is added
  o.First = 1;
  o.Last = 120;
  // data001.dat matches number 1 written with three digits, hence 3. The result is the field width
  // that Numbered_Name needs to rebuild the names of the series.
  EXPECT_EQ(Find_Number_Width(o), 3);
  o.Dat_Code = "scan";
  o.First = 12;
  o.Last = 8;
  // 0 means plain numbers without leading zeros. scan12.dat does not exist, so the match comes
  // from scan8.dat: the search goes past First, and it also works for a range running downwards.
  EXPECT_EQ(Find_Number_Width(o), 0);
  o.Dat_Code = "none";
  std::string candidate;
  EXPECT_EQ(Find_Number_Width(o, &candidate), -1);
  // The name reported after a failed search carries the lower end of the range, 8 from 12 to 8,
  // and not the starting number.
  EXPECT_EQ(candidate, "none8.dat");
  o.Multi_Pattern = true;
  // A multi-pattern series is not looked up on disk, so the same missing name that gave -1 above
  // now gives 0.
  EXPECT_EQ(Find_Number_Width(o), 0);
  o.Multi_Pattern = false;
  o.Dat_Code = "data";
  o.First = 0;  // a 9-column field: never found
  EXPECT_EQ(Find_Number_Width(o), -1);
}

// A stand-in for the job: writes the files a run leaves, rewrites the
// control file and takes its Chi2 from the data file's number.
struct Fake_Job {
  std::vector<std::string> runs;  // data-file names in order
  std::string stop_at;            // a data file whose run ends the program
  int phases = 2, patterns = 1;
  // The returned function holds a pointer to this object, so the Fake_Job must outlive the series
  // that calls it. Its two checks run before the name is recorded, which is why the processed
  // count has to equal the runs already finished: 0 in the first run, 1 in the second.
  Job_Runner runner() {
    return [this](Refinement_Job::Job& job, Run_Model::Control_File_Model& m) {
      EXPECT_EQ(m.Seq_Mode, 1);
      EXPECT_EQ(m.Processed_File_Count, static_cast<int>(runs.size()));
      runs.push_back(m.Pattern(1).Dat_Name + m.Pattern(1).Dat_Ext);
      *job.Screen << " => run of " << runs.back() << '\n';
      // A stopped run returns before any result file is written and before Chi2 is set, but its
      // name is already in runs.
      if (runs.back() == stop_at) return Refinement_Job::Job_End{true, " Program interrupted"};
      m.Nph = phases;
      m.Npatt = patterns;
      for (int i = 2; i <= patterns; ++i) m.Pattern(i).Dat_Name = "multi_" + std::to_string(i);
      // The value follows the count of runs, not the digits in the file name: 1.25, 1.50 and 1.75
      // for the first three runs, in whatever direction the series goes.
      m.Pattern(1).Chi2 = 1.0f + 0.25f * static_cast<float>(runs.size());
      const std::string C = m.Job_Code, tag = "from " + runs.back() + "\n";
      for (const char* e : {".out", ".sum", ".prf", "1.hkl", "2.hkl", "_1.dis", "1.mic", "_1.prf", "_2.prf"})
        touch(C + e, tag);
      // The control file is overwritten after the results, as a refinement updates its own input
      // for the next run.
      touch(C + ".pcr", "rewritten after " + runs.back() + "\n");
      return Refinement_Job::Job_End{};
    };
  }
};

// One series with the stand-in job; typed is what the keyboard gives.
struct Series {
  Fake_Job fake;
  Refinement_Job::Job job;
  std::ostringstream console;
  Series_End end;
  // The typed text lives only for this call, while console and job keep their content afterwards.
  // The tests use that to read the output and to write to the job's screen before
  // Close_Series_Log.
  void run(const std::string& text, const std::string& typed = "", bool multi = false) {
    std::istringstream in(typed);
    end = Sequential_Runs::Sequential_Runs(job, text, multi, in, console, fake.runner());
  }
};

TEST(SequentialSeries, DownwardsWithCopiesLogAndProgressLines) {
  Scratch s("telk_seq");
  for (const char* f : {"scan1.dat", "scan2.dat", "scan3.dat"}) touch(f);
  touch("code.pcr");
  Series r;
  // Four switches are given, so CALC stays off and the pause stays on; the typed newline answers
  // the closing prompt.
  r.run("code scan.dat 3 1 yyny", "\n");
  EXPECT_FALSE(r.end.Failed);
  EXPECT_EQ(r.end.Stop_Text, "END ");
  EXPECT_EQ(r.fake.runs, (std::vector<std::string>{"scan3.dat", "scan2.dat", "scan1.dat"}));
  const std::string dashes = "    " + std::string(76, '-');
  // The text up to the end of "scan3.dat" is 38 characters long and is padded to 69, so the Chi2
  // values line up for names of different length.
  const std::string pad(69 - 38, ' ');
  EXPECT_EQ(r.console.str(), " \n\n\n" + dashes + "\n    -- Running Zandrovi (Version 6.00 - Mar2017-JQX QVZ) in sequential mode ... \n" +
                               dashes + "\n\n" +
                               "      ## Zandrovi processing scan3.dat" + pad + ": Chi2 =     1.25    \n" +
                               "      ## Zandrovi processing scan2.dat" + pad + ": Chi2 =     1.50    \n" +
                               "      ## Zandrovi processing scan1.dat" + pad + ": Chi2 =     1.75    \n" +
                               "\n\n    \n => Number of processed files:     3\n => Normal end...Details in code.log file\n"
                               " => Press <Enter> to close this session ....\n");
  // Each run's results under its data file's name; the job's own listing
  // and summary removed.
  EXPECT_EQ(file_text("scan3.prf"), "from scan3.dat\n");
  EXPECT_EQ(file_text("scan1.prf"), "from scan1.dat\n");
  // The files of the second phase show how names are mapped: code2.hkl becomes scan2_2.hkl, with
  // an underscore put between the data file's number and the phase.
  EXPECT_EQ(file_text("scan2_2.hkl"), "from scan2.dat\n");
  EXPECT_EQ(file_text("scan1_1.dis"), "from scan1.dat\n");
  EXPECT_FALSE(fs::exists("scan1_1.mic"));  // MIC/STR/SIZ switch off
  EXPECT_FALSE(fs::exists("code.out"));
  EXPECT_FALSE(fs::exists("code.sum"));
  EXPECT_FALSE(fs::exists("code_init_save.pcr"));  // not kept by the r.console form
  // The log is complete only when closed.
  EXPECT_FALSE(fs::exists("code.log"));
  *r.job.Screen << " => END \n";
  // The call receives just the console, so the open log is kept outside the Series object. Tests
  // that run several series close one log before starting the next.
  ASSERT_TRUE(Close_Series_Log(r.console));
  EXPECT_FALSE(temporary_beside("code.log"));
  const std::string log = file_text("code.log");
  EXPECT_EQ(log.substr(0, 2), "\n\n");
  EXPECT_NE(log.find("\n                 (LinuxConsole-version - Sequential mode)\n\n                       L O G   F I L E\n\n\n"
                     " => Analysis of data files of code: scan\n    between  numbers    3 and    1\n"
                     " => The code of the starting *.pcr file is:code\n => run of scan3.dat\n" +
                     std::string(80, '-') + "\n => run of scan2.dat\n"),
            std::string::npos)
      << log;
  // A line of 80 dashes follows each run, the last one included, and text written to the screen
  // after the series still lands behind it.
  const std::string tail = std::string(80, '-') + "\n => run of scan1.dat\n" + std::string(80, '-') + "\n => END \n";
  // Without this guard a log shorter than tail would make the unsigned subtraction wrap round, and
  // substr would throw instead of giving a readable failure.
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

TEST(SequentialSeries, MissingFilesFailedCopiesAndWidths) {
  Scratch s("telk_seq");
  for (const char* f : {"d001.xy", "d003.xy"}) touch(f);
  touch("code.pcr");
  fs::create_directory("d003.prf");  // the copy cannot replace a directory
  Series r;
  r.run("code d.xy 1 3 y n n n n n");
  EXPECT_FALSE(r.end.Failed);
  // The gap at number 2 is skipped and the series goes on. Neither the missing file nor the failed
  // copy of d003.prf sets Failed, and the processed count still includes d003.xy.
  EXPECT_EQ(r.fake.runs, (std::vector<std::string>{"d001.xy", "d003.xy"}));
  EXPECT_EQ(r.console.str().find("Press <Enter>"), std::string::npos);  // pause off
  EXPECT_NE(r.console.str().find(" => Number of processed files:     2\n"), std::string::npos);
  ASSERT_TRUE(Close_Series_Log(r.console));
  const std::string log = file_text("code.log");
  EXPECT_NE(log.find(" => Data file not found, not processed: d002.xy\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" => Error copying file code.prf to d003.prf: "), std::string::npos) << log;
  EXPECT_EQ(file_text("d001.prf"), "from d001.xy\n");
}

TEST(SequentialSeries, NothingToRunAndAStoppedRun) {
  Scratch s("telk_seq");
  touch("code.pcr");
  {
    Series r;
    r.run("code none 4 6", "\n");
    EXPECT_TRUE(r.end.Failed);
    // Stop_Text is the same "END " as for a normal series, so callers must look at Failed to tell
    // the two apart.
    EXPECT_EQ(r.end.Stop_Text, "END ");
    EXPECT_TRUE(r.fake.runs.empty());
    // The names looked for are given.
    EXPECT_EQ(r.console.str(), " \n\n => Abnormal end... Illegal format of names of data files! "
                               "none4.dat not found (nor none04.dat ... none00000004.dat)\n"
                               " => Press <Enter> to close this session ....\n");
    ASSERT_TRUE(Close_Series_Log(r.console));
  }
  {
    // One file of three: the others are logged as not found.
    touch("scan4.dat");
    Series r;
    // Six joined letters switch off the five kinds of saved files and the pause, so no keyboard
    // input is needed.
    r.run("code scan 4 6 nnnnnn");
    EXPECT_EQ(r.fake.runs, std::vector<std::string>{"scan4.dat"});
    EXPECT_FALSE(r.end.Failed);
    ASSERT_TRUE(Close_Series_Log(r.console));
    const std::string log = file_text("code.log");
    EXPECT_NE(log.find(" => Data file not found, not processed: scan5.dat\n"
                       " => Data file not found, not processed: scan6.dat\n"),
              std::string::npos);
  }
  {
    for (const char* f : {"scan1.dat", "scan2.dat", "scan3.dat"}) touch(f);
    Series r;
    r.fake.stop_at = "scan2.dat";
    r.run("code scan 1 3");
    EXPECT_TRUE(r.end.Failed);
    // The text of the job's own end is passed on unchanged, and scan3.dat is not started although
    // it exists.
    EXPECT_EQ(r.end.Stop_Text, " Program interrupted");
    EXPECT_EQ(r.fake.runs, (std::vector<std::string>{"scan1.dat", "scan2.dat"}));
    ASSERT_TRUE(Close_Series_Log(r.console));
  }
}

TEST(SequentialSeries, PromptsOnTheConsole) {
  Scratch s("telk_seq");
  for (const char* f : {"code1.dat", "code2.dat"}) touch(f);
  // Code typed with its extension, the data code left to the default.
  Series r;
  // An empty command line turns on the questions. The answers in order are the code, an empty line
  // for the default data code, 1, 2, PRF yes, HKL no, MIC empty and so no, DIS yes, and a last
  // empty line for the closing prompt.
  r.run("", "code.pcr\n\n1\n2\nyes\nN\n\ny\n\n");
  EXPECT_FALSE(r.end.Failed);
  EXPECT_EQ(r.fake.runs, (std::vector<std::string>{"code1.dat", "code2.dat"}));
  const std::string c = r.console.str();
  // The comparison stops at the first blank followed by two newlines, which begins the banner. The
  // data-code question has a line break too, but just one, so it does not end the cut early.
  EXPECT_EQ(c.substr(0, c.find(" \n\n")),
            "  ==> Code of the starting *.pcr file (xx for xx.pcr): "
            "  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  \n"
            "                               (<cr> =code             ): "
            "  ==> Number of the starting *.dat file: "
            "  ==> Number of the     last *.dat file: "
            "  ==> Do you want to save PRF files (<cr>=n)?: "
            "  ==> Do you want to save HKL files of each phase (<cr>=n)?: "
            "  ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?: "
            "  ==> Do you want to save DIS files of each phase (<cr>=n)?: ");
  EXPECT_TRUE(fs::exists("code2.prf"));
  EXPECT_FALSE(fs::exists("code2_1.hkl"));
  EXPECT_FALSE(fs::exists("code2_1.mic"));
  EXPECT_TRUE(fs::exists("code2_1.dis"));
  ASSERT_TRUE(Close_Series_Log(r.console));

  Series bad;
  bad.run("", "code\n\nfirst\n");
  EXPECT_TRUE(bad.end.Failed);
  // An unreadable number leaves Stop_Text empty, unlike a series that finds no data files, which
  // gives "END ".
  EXPECT_TRUE(bad.end.Stop_Text.empty());
  EXPECT_NE(bad.console.str().find("  ==> Error: not a number: first\n"), std::string::npos);
}

TEST(SequentialSeries, MultiPatternRunsWithoutDataFiles) {
  Scratch s("telk_seq");
  Series r;
  r.fake.patterns = 2;
  r.run("code multi_pattern 1 2 y n n n n n", "", true);
  EXPECT_FALSE(r.end.Failed);
  EXPECT_EQ(r.fake.runs.size(), 2u);
  const std::string head = "      ## Zandrovi processing sequential multi_pattern file number:   ";
  EXPECT_NE(r.console.str().find(head + "1 : Chi2 =     1.25    \n" + head + "2 : Chi2 =     1.50    \n"),
            std::string::npos)
      << r.console.str();
  // One profile copy per pattern, named after the pattern's data file.
  EXPECT_EQ(file_text("multi_2.prf"), "from multi_pattern2.dat\n");
  EXPECT_EQ(file_text("multi_pattern2.prf"), "from multi_pattern2.dat\n");
  ASSERT_TRUE(Close_Series_Log(r.console));
}

TEST(SequentialSeries, StartingControlFileKeptForTheWindowedForm) {
  Scratch s("telk_seq");
  touch("code.pcr", "start\n");
  ASSERT_TRUE(Save_Starting_Control_File("code"));
  EXPECT_EQ(file_text("code_init_save.pcr"), "start\n");
  std::string error;
  // The second argument is optional, as the call above shows; when given, it receives the reason
  // for the failure.
  EXPECT_FALSE(Save_Starting_Control_File("missing", &error));
  EXPECT_FALSE(error.empty());
}

TEST(SequentialConsole, CommandLineErrorsAndTheEndStatus) {
  Scratch s("telk_seq");
  std::istringstream in;
  std::ostringstream out;
  EXPECT_EQ(Console_Program::Console_Main({"seq", "code"}, in, out), 1);
  EXPECT_EQ(out.str(), "  ==> Error in command line! cmd_line=code\n"
                       "  ==> no data file after the control-file code \"code\": the form is CODE DATAFILE FIRST LAST "
                       "[5 switches y/n] [count] [-temp FILE]\n");
  std::ostringstream out_dir;
  EXPECT_EQ(Console_Program::Console_Main({"seq", "nodir/code", "d", "1", "2"}, in, out_dir), 1);
  // Position 0 is required: the message about the log must be the first thing printed, ahead of
  // any banner.
  EXPECT_EQ(out_dir.str().find("  ==> Error opening the log file nodir/code.log: "), 0u) << out_dir.str();
  // No data file of the series: the END line in the log, but a failed status.
  std::ostringstream out_none;
  // "cyc" starts a series just as "seq" does, and the upper-case "SEQ" below is accepted as well.
  EXPECT_EQ(Console_Program::Console_Main({"cyc", "code", "none", "1", "2"}, in, out_none), 1);
  EXPECT_NE(out_none.str().find(" => Abnormal end..."), std::string::npos);
  const std::string none_log = file_text("code.log");
  const std::string none_tail = " => The code of the starting *.pcr file is:code\n => END\n";
  ASSERT_GE(none_log.size(), none_tail.size());
  EXPECT_EQ(none_log.substr(none_log.size() - none_tail.size()), none_tail);
  // A series of two real runs: both processed, a profile each, status 0 and the END line.
  const fs::path ex = fs::path(TELK_SOURCE_DIR) / "examples" / "zn2dobdc";
  fs::copy_file(ex / "zn2dobdc.pcr", "zn2dobdc.pcr");
  // The same measured data under two numbers gives a series of two with unpadded names, matching
  // "zn_.dat" from 1 to 2.
  fs::copy_file(ex / "zn2dobdc.dat", "zn_1.dat");
  fs::copy_file(ex / "zn2dobdc.dat", "zn_2.dat");
  std::ostringstream out2;
  const int status = Console_Program::Console_Main({"SEQ", "zn2dobdc", "zn_.dat", "1", "2", "y"}, in, out2);
  // The log is read before the status is asserted so that its text can be printed if the runs
  // fail.
  const std::string log = file_text("zn2dobdc.log");
  EXPECT_FALSE(temporary_beside("zn2dobdc.log"));
  EXPECT_NE(log.find(" => Reading control file *.PCR ..."), std::string::npos);
  ASSERT_EQ(status, 0) << out2.str() << log;
  EXPECT_NE(out2.str().find("## Zandrovi processing zn_1.dat"), std::string::npos);
  EXPECT_NE(out2.str().find("## Zandrovi processing zn_2.dat"), std::string::npos);
  EXPECT_TRUE(fs::exists("zn_1.prf"));
  EXPECT_TRUE(fs::exists("zn_2.prf"));
  EXPECT_FALSE(fs::exists("zn2dobdc.sum"));
  // The nine characters are a newline, " => END" and the closing newline, so END must stand on a
  // line of its own at the very end.
  EXPECT_EQ(log.substr(log.size() - 9), "\n => END\n");
}

}  // namespace
