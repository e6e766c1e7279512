// cardomex's data files opened from the File menu under the kit's script:
// the format dialog, the selector and the questions the readers ask
// (format 10: normalised or raw counts), the DQL and old Philips readers
// and their refusals with the file and the line; a buffer file listing
// more names than Max_Patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <unistd.h>

#include "platform/os.h"
#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "plot-classic/readers/buffer_files.h"
#include "plot-classic/readers/counts_per_second.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/tests/session_fixture.h"
#include "plot-classic/writers/normalisation.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

// The item of format n in the data-format dialog (heading and frame first),
// and its OK button.
int format_item(int n) { return n <= 16 ? n + 2 : 0; }
constexpr int format_ok = 19;

class AuditFiles : public cardomex_tests::Session_Folder {
 protected:
  void SetUp() override { open_folder("cardomex_audit_files_", ""); }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  // Menu 101 with format n (102 for a raw-data format, 51 and above), the
  // file chosen in the selector, then `more`.
  void open_data(Cardomex& c, int n, const std::string& file, const std::string& more = {}) {
    const bool raw = n >= 51;
    script("field " + std::to_string(raw ? n - 48 : format_item(n)) + " 0 1\nbutton " +
           std::to_string(raw ? 11 : format_ok) + " 0\nselector " + file + "\n" + more);
    rw_control(c, raw ? 102 : 101);
  }
};

// Four lines, the range, then five (time F6.0, count F10.0) pairs a line.
const char* time_variable =
    "a\nb\nc\nd\n 10.0 0.5 12.0\n     1       100     2       100     4       200     1        50     2         0\n";

TEST_F(AuditFiles, TimeVariableCountsNormalisedOrRawAsAsked) {
  const std::string f = write("run.dat", time_variable);
  // normalised (the preselected answer): t mean = 2, y = 2 y / t
  Cardomex a = run();
  open_data(a, 10, f, "button 3 0\n");
  ASSERT_TRUE(a.data_read_ok);
  ASSERT_EQ(a.nb_patterns, 1);
  EXPECT_EQ(a.pat[0].Y, (std::vector<float>{200, 100, 100, 100, 0}));
  EXPECT_FLOAT_EQ(a.pat[0].X[4], 12.0f);
  // raw un-normalised data: the counts as written, sigma sqrt (1 for 0)
  Cardomex b = run();
  open_data(b, 10, f, "field 2 0 1\nbutton 3 0\n");
  ASSERT_TRUE(b.data_read_ok);
  EXPECT_EQ(b.pat[0].Y, (std::vector<float>{100, 100, 200, 50, 0}));
  EXPECT_FLOAT_EQ(b.pat[0].sigY[2], std::sqrt(200.0f));
  EXPECT_FLOAT_EQ(b.pat[0].sigY[4], 1.0f);
  // a zero counting time: raw data read as written, normalised refused
  const std::string z = write("zero.dat", "a\nb\nc\nd\n 10.0 0.5 11.0\n     1       100     0        40     2        90\n");
  Cardomex r = run();
  open_data(r, 10, z, "field 2 0 1\nbutton 3 0\n");
  ASSERT_TRUE(r.data_read_ok);
  EXPECT_EQ(r.pat[0].Y, (std::vector<float>{100, 40, 90}));
  Cardomex n = run();
  open_data(n, 10, z, "button 3 0\nbox 1  ! Zero time at     2point !\n");
  EXPECT_FALSE(n.data_read_ok);
  EXPECT_EQ(n.nb_patterns, 0);
  // cancelled: nothing read, nothing said
  Cardomex d = run();
  open_data(d, 10, f, "button 4 0\n");
  EXPECT_FALSE(d.data_read_ok);
  EXPECT_EQ(d.nb_patterns, 0);
}

TEST_F(AuditFiles, InstrumentRangesThatHoldNoPatternAreRefusedAtTheirLine) {
  struct Case {
    int format;
    const char* text;
    const char* steps;
  } cases[] = {
      {2, "title\n 20.0 0.1 10.0\n1 2 3\n", "box 1 (bad.dat, line 2)\n"},
      {2, "10.0 0.05 10.02\n1 2 3\n", "box 1 (bad.dat, line 1)\n"},
      {8, "t\nx\n 10.0 0.5 10.2\n 5 6\n 1 1\n", "box 1 (bad.dat, line 3)\n"},
      {10, "a\nb\nc\nd\n 10.0 0.5 10.0\n     1       100\n", "button 3 0\nbox 1 ! THmin <= THmax ! (bad.dat, line 5)\n"},
      {10, "a\nb\nc\nd\n 10.0 0.5 10.2\n     1       100\n",
       "button 3 0\nbox 1 ! Problem with THmin, step & THmax ! (bad.dat, line 5)\n"},
      {3, " 12.0 0.1 12.0\n 1   100\n", "box 1 ! THmin <= THmax ! (bad.dat, line 1)\n"},
  };
  for (const Case& k : cases) {
    const std::string f = write("bad.dat", k.text);
    Cardomex c = run();
    open_data(c, k.format, f, k.steps);
    EXPECT_FALSE(c.data_read_ok) << k.text;
    EXPECT_EQ(c.nb_patterns, 0) << k.text;
    done();
  }
}

TEST_F(AuditFiles, DqlAndOldPhilipsFilesFromTheMenu) {
  // DQL: the wavelength, the points; a blank line at the end is no point.
  const std::string dql = write("run.dql", "[Header]\nAlpha1=1.7890\n[Data]\nAngle,PSD,esd\n10.0,123.4,11.1\n10.1,0,1\n\n");
  Cardomex a = run();
  open_data(a, 9, dql);
  ASSERT_TRUE(a.data_read_ok);
  EXPECT_EQ(a.pat[0].X, (std::vector<float>{10.0f, 10.1f}));
  EXPECT_EQ(a.pat[0].Y, (std::vector<float>{123.4f, 0.0f}));
  EXPECT_FLOAT_EQ(a.pat[0].sigY[0], std::sqrt(123.4f));
  EXPECT_FLOAT_EQ(a.pat[0].sigY[1], 1.0f);
  EXPECT_FLOAT_EQ(a.pat[0].longueur_d_onde, 1.789f);
  EXPECT_EQ(a.pat[0].file.short_name, "run.dql");
  // lines of 256 characters: a comma beyond them is not read
  Cardomex l = run();
  open_data(l, 9, write("long.dql", "[Data]\nAngle,PSD\n10.0,123.4" + std::string(260, ' ') + ",5\n"),
            "box 1 (long.dql, line 3)\n");
  EXPECT_FALSE(l.data_read_ok);
  done();
  // Refusals: no [Data] or no line after it without a message, a line
  // with one comma with its line.
  for (const auto& [text, box] :
       std::vector<std::pair<std::string, std::string>>{{"Alpha1=1.5\nAngle,PSD\n", ""},
                                                        {"Alpha1=1.5\n[Data]\n", ""},
                                                        {"[Data]\nA,B\n10.0,5,1\n10.1,6\n", "(bad.dql, line 4)"}}) {
    const std::string f = write("bad.dql", text);
    Cardomex c = run();
    open_data(c, 9, f, box.empty() ? std::string() : "box 1 " + box + "\n");
    EXPECT_FALSE(c.data_read_ok) << text;
    EXPECT_EQ(c.nb_patterns, 0);
    done();
  }
  // Old Philips (no extension): codes 1, 2 give two patterns after one held.
  Cardomex b = run();
  const std::string one = write("one.dat", "10 5\n11 6\n");
  b.current_file = one, b.current_format = 1;
  lecture_fichier(b);
  ASSERT_TRUE(b.data_read_ok);
  const std::string philips = write("SCANS", "2\n1\n1.0\n100\n125\n5\n6\n7\n\n3\n2\n1.0\n200\n225\n1\n2\n3\n4\n");
  open_data(b, 13, philips);
  ASSERT_TRUE(b.data_read_ok);
  ASSERT_EQ(b.nb_patterns, 3);
  EXPECT_EQ(b.pat[1].Y, (std::vector<float>{5, 6, 7}));
  EXPECT_FLOAT_EQ(b.pat[1].X[1], 10.0f + 2.5f / 1.5f);  // step (end - start) / (N - 0.5)
  EXPECT_EQ(b.pat[2].nombre_de_points, 4);
  EXPECT_FLOAT_EQ(b.pat[2].X[0], 20.0f);
  // several scans: every pattern is named by its number
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(b.pat[k - 1].file.short_name, "scan_#" + std::to_string(k));
  // the main program knows them as format 13, the file read before as 10
  EXPECT_EQ(b.pat[0].ZDVR_format, 10);
  EXPECT_EQ(b.pat[1].ZDVR_format, 13);
  EXPECT_EQ(b.pat[2].ZDVR_format, 13);
  // one scan keeps the file's name
  {
    Cardomex o = run();
    open_data(o, 13, write("ONE", "2\n1\n1.0\n100\n125\n5\n6\n7\n"));
    ASSERT_TRUE(o.data_read_ok);
    EXPECT_EQ(o.pat[0].file.short_name, "ONE");
    done();
  }
  // scan codes 1 and 1: the second scan fills the pattern again, which keeps the file's name
  {
    Cardomex o = run();
    open_data(o, 13, write("TWICE", "2\n1\n1.0\n100\n125\n5\n6\n7\n\n2\n1\n1.0\n100\n125\n8\n9\n10\n"));
    ASSERT_TRUE(o.data_read_ok);
    EXPECT_EQ(o.nb_patterns, 1);
    EXPECT_EQ(o.pat[0].Y, (std::vector<float>{8, 9, 10}));
    EXPECT_EQ(o.pat[0].file.short_name, "TWICE");
    done();
  }
  // N = 0: a scan of one point
  {
    Cardomex o = run();
    open_data(o, 13, write("SINGLE", "0\n1\n1.0\n100\n125\n5\n"));
    ASSERT_TRUE(o.data_read_ok);
    ASSERT_EQ(o.pat[0].nombre_de_points, 1);
    EXPECT_FLOAT_EQ(o.pat[0].X[0], 10.0f);
    EXPECT_FLOAT_EQ(o.pat[0].Y[0], 5.0f);
    done();
  }
  // UDF: integer part of range/step + 1.5 points (2.6 + 1.5 gives 4).
  const std::string udf = write("run.udf", "SampleIdent,s ,/\nDataAngleRange,   10.0000,   10.2600,/\n"
                                           "ScanStepSize,    0.100,/\nRawScan\n     100,     200,     300,     400/\n");
  Cardomex u = run();
  open_data(u, 13, udf);
  ASSERT_TRUE(u.data_read_ok);
  EXPECT_EQ(u.pat[0].Y, (std::vector<float>{100, 200, 300, 400}));
  // A record cut short: refused at the end, the pattern held before stays.
  const std::string cut = write("CUT", "2\n1\n1.0\n100\n125\n5\n");
  open_data(b, 13, cut, "box 1 Error reading count 2 of 3 (CUT, line 6)\n");
  EXPECT_EQ(b.nb_patterns, 3);
  // until a reset the scans' names go on: a file of one scan read after them is named by its number too
  open_data(b, 13, write("LATER", "2\n1\n1.0\n100\n125\n5\n6\n7\n"));
  ASSERT_TRUE(b.data_read_ok);
  ASSERT_EQ(b.nb_patterns, 4);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(b.pat[k - 1].file.short_name, "scan_#" + std::to_string(k));
  // The file ends inside its second record: the first record is the file.
  for (const char* second : {"3\n2\n1.0\n200\n225\n1\n2\n", "3\n2\n1.0\n"}) {
    SCOPED_TRACE(second);
    Cardomex o = run();
    open_data(o, 13, write("ENDS", std::string("2\n1\n1.0\n100\n125\n5\n6\n7\n") + second));
    ASSERT_TRUE(o.data_read_ok);
    EXPECT_EQ(o.nb_patterns, 1);
    EXPECT_EQ(o.pat[0].Y, (std::vector<float>{5, 6, 7}));
    EXPECT_FALSE(o.philips_multi_scan);
    done();
  }
}

// Every scan of a UXD file: a scan whose header gives no _START or
// _STEPSIZE takes those of the scan before it.
TEST_F(AuditFiles, UxdScansKeepTheGridOfTheScanBefore) {
  const std::string f = write("grid.uxd", "_START = 10.0\n_STEPSIZE = 0.5\n_STEPTIME = 2.0\n_COUNTS\n100 4\n"
                                          "; scan 2\n_START = 30\n_COUNTS\n1 2 3\n; scan 3\n_COUNTS\n7 8\n");
  Cardomex c = run();
  c.data_cps_given = true;  // no question
  open_data(c, 56, f);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 3);
  EXPECT_EQ(c.pat[1].X, (std::vector<float>{30.0f, 30.5f, 31.0f}));
  EXPECT_EQ(c.pat[1].Y, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(c.pat[2].X, (std::vector<float>{30.0f, 30.5f}));
  done();
}

// Formats 9 and 13 take only their vendors' extensions (13 also a name
// without a point):
// refused before a pattern slot is taken.
TEST_F(AuditFiles, VendorFormatsRefuseAnotherExtension) {
  const std::string uxd = write("run.uxd", "_START = 10\n_STEPSIZE = 0.1\n_COUNTS\n1 2 3\n");
  const std::string bare = write("RUN", "_START = 10\n_STEPSIZE = 0.1\n_COUNTS\n1 2 3\n");
  const std::string dot = write("RUN.", "_START = 10\n_STEPSIZE = 0.1\n_COUNTS\n1 2 3\n");  // a point, no extension
  for (const auto& [format, file] : std::vector<std::pair<int, std::string>>{{13, uxd}, {9, bare}, {13, dot}}) {
    Cardomex c = run();
    open_data(c, format, file, "box 1 Extension and data file format not compatible\n");
    EXPECT_EQ(rwkit::last_box_title(), "Cardomex warning: ") << file;
    EXPECT_FALSE(c.data_read_ok) << file;
    EXPECT_EQ(c.nb_patterns, 0) << file;
    done();
  }
}

// A value of a Rigaku header that does not read is named with its line and
// the reading goes on (the points or the other values give the grid).
TEST_F(AuditFiles, RigakuHeaderValuesThatDoNotReadAreNamed) {
  const std::string txt = write("run.txt", "Sample\tquartz\nStart\tfive\nStep\t0.02\n5.00,123\n5.02,124\n");
  Cardomex a = run();
  open_data(a, 15, txt, "box 1 Error readind the \"Start\" field (run.txt, line 2)\n");
  ASSERT_TRUE(a.data_read_ok);
  EXPECT_EQ(a.pat[0].nombre_de_points, 2);
  EXPECT_EQ(a.title, "quartz");
  done();
  // The ASC header likewise: the value left out, the grid from the others;
  // each title as the file gives it, leading blanks kept.
  const std::string asc = write("run.asc", "*SAMPLE\t=  quartz  \n*WAVE_LENGTH1\t= one\n*START\t= 10.0\n"
                                           "*STOP\t= 10.3\n*STEP\t= 0.1\n*COUNT\t= 4\n1, 2, 3, 4\n*END\n");
  Cardomex b = run();
  open_data(b, 15, asc, "box 1 Error readind the \"*WAVE_LENGTH1\" field (run.asc, line 2)\n");
  ASSERT_TRUE(b.data_read_ok);
  ASSERT_EQ(b.pat[0].nombre_de_points, 4);
  EXPECT_FLOAT_EQ(b.pat[0].X[3], 10.3f);
  EXPECT_FLOAT_EQ(b.pat[0].Y[3], 4);
  EXPECT_EQ(b.title, "  quartz");
  EXPECT_EQ(b.read_point_count, 4);  // the *COUNT value is kept
  done();
  // a *COUNT that does not read is named so too, and the file gives no points
  for (const char* count : {"abc", "3.5"}) {
    Cardomex k = run();
    open_data(k, 15, write("count.asc", std::string("*START\t= 10.0\n*STEP\t= 0.1\n*COUNT\t= ") + count + "\n1, 2, 3\n*END\n"),
              "box 1 Error readind the \"*COUNT\" field (count.asc, line 3)\n");
    EXPECT_FALSE(k.data_read_ok) << count;
    done();
  }
  // a header line among the counts does not read as counts: the file is refused
  Cardomex h = run();
  open_data(h, 15, write("late.asc", "*START\t= 10.0\n*STOP\t= 10.3\n*STEP\t= 0.1\n*COUNT\t= 4\n1, 2\n"
                                      "*SPEED\t= 2\n3, 4\n*END\n"),
            "box 1\n");
  EXPECT_FALSE(h.data_read_ok);
  done();
  Cardomex t = run();
  open_data(t, 15, write("blank.txt", "Sample\t  quartz \nStart\t5.0\nStep\t0.02\n5.00,123\n5.02,124\n"));
  ASSERT_TRUE(t.data_read_ok);
  EXPECT_EQ(t.title, "  quartz");
  // an empty Sample value is the title too, a file without one keeps the title held
  open_data(t, 15, write("none.txt", "Start\t5.0\nStep\t0.02\n5.00,123\n5.02,124\n"));
  ASSERT_TRUE(t.data_read_ok);
  EXPECT_EQ(t.title, "  quartz");
  open_data(t, 15, write("empty.txt", "Sample\t\nStart\t5.0\nStep\t0.02\n5.00,123\n5.02,124\n"));
  ASSERT_TRUE(t.data_read_ok);
  EXPECT_EQ(t.title, "");
  done();
}

// The reader itself shows the reading notice, whoever asks for the file (a
// buffer file's list, a reload, a run's result): "process" after a read,
// none after a refusal, none for a file named on the command line.
TEST_F(AuditFiles, ReadingNoticeShownByTheReader) {
  const std::string good = write("good.xy", "10 5\n11 6\n");
  const std::string bad = write("bad.xy", "10 5\nx y\n");
  Cardomex c = run();
  script("box 1 Error reading X and Y data\n");
  c.current_format = 1;
  c.current_file = good;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_NE(c.dlg.reading_box, 0);
  c.current_file = bad;
  lecture_fichier(c);
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_EQ(c.dlg.reading_box, 0);
  Cardomex d = run();
  d.command_line_plot = true;
  d.current_format = 1;
  d.current_file = good;
  lecture_fichier(d);
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_EQ(d.dlg.reading_box, 0);
  done();
}

// Multi-analyser data start a new plot: what the plot held goes.
TEST_F(AuditFiles, MultiAnalyserDataReplaceThePlot) {
  const std::string one = write("one.dat", "10 5\n11 6\n12 7\n");
  const std::string esrf = write("esrf.dat", "# x a b c m1 m2 y1 y2\n10 0 0 0 9 9 100 200\n10.1 0 0 0 9 9 110 210\n");
  Cardomex c = run();
  open_data(c, 1, one);
  ASSERT_TRUE(c.data_read_ok);
  c.title = "the plot before";
  open_data(c, 51, esrf);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[0].file.short_name, "analyser_1");
  EXPECT_TRUE(trim(c.title).empty()) << c.title;
  done();
}

// After multi-analyser data every later read names the patterns by analyser
// until the start values come back.
TEST_F(AuditFiles, MultiAnalyserNamingHoldsForLaterReads) {
  const std::string esrf = write("esrf2.dat", "# x a b c m1 m2 y1 y2\n10 0 0 0 9 9 100 200\n10.1 0 0 0 9 9 110 210\n");
  const std::string one = write("later.dat", "10 5\n11 6\n12 7\n");
  Cardomex c = run();
  open_data(c, 51, esrf);
  ASSERT_TRUE(c.data_read_ok);
  open_data(c, 1, one);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(c.pat[k - 1].file.short_name, "analyser_" + std::to_string(k));
  init_param(c);
  open_data(c, 1, one);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.pat[c.nb_patterns - 1].file.short_name, "later.dat");
  done();
}

// After a series of scans the next read takes no new slot: it replaces the
// last scan, and a read that fails gives the scan back.
TEST_F(AuditFiles, ScanSeriesStopsTheNextReadFromCounting) {
  std::string scans;
  for (int k = 1; k <= 3; ++k)
    scans += "FILE scan " + std::to_string(k) + "\nx\n 1\nx\ntype : 1\nx\nx\n 0 0 0 0 " + std::to_string(k) +
             " 0 0\n " + std::to_string(1000 + k) + " 0 0 0 " + std::to_string(100 + k) + "\n";
  const std::string series = write("series.q7v", scans);
  const std::string one = write("after.dat", "10 5\n11 6\n12 7\n");
  Cardomex c = run();
  c.current_format = 57, c.current_file = series;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 3);
  c.current_format = 1, c.current_file = write("empty.dat", "");
  lecture_fichier(c);
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 3);
  EXPECT_EQ(c.pat[2].file.short_name, "#3 (   3   0   0)");
  c.current_format = 1, c.current_file = one;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 3);
  EXPECT_EQ(c.pat[2].nombre_de_points, 3);
  EXPECT_EQ(c.pat[1].file.short_name, "#2 (   2   0   0)");
  done();
}

// A scan's Y legend is the neutron-count legend the settings hold.
TEST_F(AuditFiles, ScanTakesTheNeutronCountLegend) {
  const std::string scan = write("one.q7v", "FILE scan 1\nx\n 1\nx\ntype : 1\nx\nx\n 0 0 0 0 1 0 0\n 1500 0 0 0 234\n");
  Cardomex c = run();
  EXPECT_EQ(c.neutron_counts_legend, "Neutrons count (a.u.)");
  c.neutron_counts_legend = "Counts (monitor)";
  c.current_format = 57, c.current_file = scan;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FLOAT_EQ(c.pat[c.nb_patterns - 1].X[0], 15.0f);
  EXPECT_EQ(c.y_legend, "Counts (monitor)");
  done();
}

// Multi-analyser lines: the head's comment lines (blank, "!", "#", "REM")
// are passed, "#" lines among the data too; any other line must read.
TEST_F(AuditFiles, MultiAnalyserCommentLines) {
  const std::string data = "10 0 0 0 100 200 9 9\n10.1 0 0 0 110 210 9 9\n";
  Cardomex a = run();
  a.current_file = write("head.dat", "REM scan 12\n! counts\n\n# x a b c m1 m2 y1 y2\n" + data + "# end\n");
  a.current_format = 51;
  lecture_fichier(a);
  ASSERT_TRUE(a.data_read_ok);
  EXPECT_EQ(a.nb_patterns, 2);
  EXPECT_EQ(a.pat[1].Y, (std::vector<float>{200, 210}));
  Cardomex b = run();
  b.current_file = write("inside.dat", "10 0 0 0 9 9 100 200\n! a note\n10.1 0 0 0 9 9 110 210\n");
  b.current_format = 51;
  lecture_fichier(b);
  EXPECT_FALSE(b.data_read_ok);
  // one line: every analyser a pattern of one point
  Cardomex o = run();
  o.current_file = write("one.dat", "# x a b c m1 m2 y1 y2\n10 0 0 0 100 200 9 9\n");
  o.current_format = 51;
  lecture_fichier(o);
  ASSERT_TRUE(o.data_read_ok);
  ASSERT_EQ(o.nb_patterns, 2);
  EXPECT_EQ(o.pat[0].nombre_de_points, 1);
  EXPECT_EQ(o.pat[1].Y, (std::vector<float>{200}));
  EXPECT_EQ(o.pat[1].X, (std::vector<float>{10}));
  done();
}

// A CSV file cut after "[Scan points]", before its column titles: the
// erroneous-format refusal, no points made up.
TEST_F(AuditFiles, CsvCutBeforeItsColumnTitles) {
  Cardomex c = run();
  open_data(c, 13, write("cut.csv", "Title 1,w\nK-Alpha1 wavelength,1.54056\nNo. of points,5\n[Scan points]\n"),
            "box 1 ! Erroneous format !\n");
  done();
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 0);
}

// A PANalytical header value that does not read as a number: the file is
// refused with the keyword's message and the line; an empty value reads.
// A CSV point that does not read refuses the file too (no points dropped).
TEST_F(AuditFiles, PanalyticalHeaderValueThatDoesNotRead) {
  const std::string udf_tail = "ScanStepSize,    0.100,/\nRawScan\n     100      101      102\n";
  const std::string jcp_tail = "## NPOINTS= 2\n## XYDATA= X++<Y..Y>\n   10.000     100.000     101.000\n## END=\n";
  const std::string csv_tail = "No. of points,2\n[Scan points]\nAngle,Intensity\n10.0,100\n10.1,101\n";
  struct Case {
    const char* name;
    std::string text, box;
  } cases[] = {
      {"a.udf", "SampleIdent,s ,/\nLabdaAlpha1,  Cu,/\nDataAngleRange,   10.0000,   10.2000,/\n" + udf_tail,
       "Error reading the \"LabdaAlpha1\" value (a.udf, line 2)"},
      {"b.udf", "SampleIdent,s ,/\nDataAngleRange,   10.0000,   x10.2,/\n" + udf_tail,
       "Error reading the \"2Thmax\" value (b.udf, line 2)"},
      {"c.udf", "SampleIdent,s ,/\nDataAngleRange,   10.0000,   10.2000,/\nScanStepSize, step,/\nRawScan\n",
       "Error reading the \"ScanStepSize\" value (c.udf, line 3)"},
      {"d.jcp", "## TITLE= t\n## FIRSTX= 10.0\n## LASTX= ten\n## DELTAX= 0.1\n" + jcp_tail,
       "Error reading the \"## LASTX=\" line (d.jcp, line 3)"},
      {"e.jcp", "## TITLE= t\n## DELTAX= 0.1\n## NPOINTS= 2.5\n" + jcp_tail.substr(jcp_tail.find("## XYDATA")),
       "Error reading the \"## NPOINTS=\" line (e.jcp, line 3)"},
      {"f.csv", "Title 1,t\nK-Alpha2 wavelength,none\n" + csv_tail,
       "Error reading the \"K-Alpha2 wavelength\" line (f.csv, line 2)"},
      {"g.csv", "Title 1,t\nData angle range,10.0,end\n" + csv_tail,
       "Error reading the \"Data angle range\" line (g.csv, line 2)"},
      {"j.csv", "Title 1,t\nNo. of points,2\n[Scan points]\nAngle,Intensity\n10.0,100\n10.1,1x1\n",
       "Error reading the angle and the intensity of a \"[Scan points]\" line (j.csv, line 6)"},
      {"h.udf", "SampleIdent,s ,/\nLabdaAlpha2,,/\nDataAngleRange,   10.0000,   10.2000,/\n" + udf_tail, ""},
      {"i.csv", "Title 1,t\nK-Alpha1 wavelength,\n" + csv_tail, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Cardomex c = run();
    open_data(c, 13, write(k.name, k.text), k.box.empty() ? std::string() : "box 1 " + k.box + "\n");
    done();
    EXPECT_EQ(c.data_read_ok, k.box.empty());
    if (k.box.empty()) {
      EXPECT_EQ(c.pat[0].nombre_de_points, k.name[2] == 'u' ? 3 : 2);
    }
  }
}

// A JCP file's "##" lines are its header, not comment lines: a second
// wavelength alone leaves the first one as it was.
TEST_F(AuditFiles, JcpHeaderLinesAreNoCommentLines) {
  const std::string f = write("k2.jcp", "## TITLE= t\n##$WAVELENGTH ALPHA2= 1.5444\n## FIRSTX= 10.0\n## LASTX= 10.1\n"
                                        "## DELTAX= 0.1\n## NPOINTS= 2\n## XYDATA= X++<Y..Y>\n"
                                        "   10.000     100.000     101.000\n## END=\n");
  Cardomex c = run();
  c.default_wavelength = 1.2f;
  open_data(c, 13, f);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FLOAT_EQ(c.default_wavelength, 1.2f);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.2f);
  EXPECT_FLOAT_EQ(c.second_wavelength, 1.5444f);
}

// An XRDML file of three scans read as one pattern: its first scan, not
// the sum of the three.
TEST_F(AuditFiles, XrdmlSinglePatternIsTheFirstScan) {
  Cardomex c = run();
  open_data(c, 13, (fs::path(TELK_SOURCE_DIR) / "plot-classic" / "tests" / "data" / "scans.xrdml").string(),
            "button 3 0\n");
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 1);
  ASSERT_EQ(c.pat[0].nombre_de_points, 1200);
  EXPECT_EQ(c.pat[0].Y[0], 114.0f);
  EXPECT_FLOAT_EQ(c.pat[0].sigY[0], std::sqrt(114.0f));
  EXPECT_FLOAT_EQ(c.pat[0].X[1199], 33.98f);
}

// A counter bank: a pattern a counter; the wavelength of its second line
// becomes the program's lambda1.
TEST_F(AuditFiles, CounterBankWavelengthIsTheProgramsOwn) {
  Cardomex c = run();
  c.default_wavelength = 1.540598f;
  c.current_file = (fs::path(TELK_SOURCE_DIR) / "plot-classic" / "tests" / "data" / "bank.r4m").string();
  c.current_format = 52;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_GE(c.nb_patterns, 20);
  EXPECT_FLOAT_EQ(c.default_wavelength, 1.594f);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.594f);
}

// Counter files whose end cuts a record short: the complete records read
// before it are the data; a value that does not read still refuses the file.
TEST_F(AuditFiles, CounterFilesEndInsideARecord) {
  const fs::path data = fs::path(TELK_SOURCE_DIR) / "plot-classic" / "tests" / "data";
  std::vector<std::string> seven, bank;
  for (auto [from, to] : {std::pair{"banks.mpd", &seven}, std::pair{"bank.r4m", &bank}}) {
    std::ifstream in(data / from);
    for (std::string l; std::getline(in, l);) to->push_back(l);
  }
  const auto text = [](const std::vector<std::string>& lines, std::size_t n, const std::string& last) {
    std::string t;
    for (std::size_t k = 0; k < n; ++k) t += lines[k] + "\n";
    return t + last;
  };
  const std::size_t seven_records = (seven.size() - 7) / 8, bank_records = bank.size() - 12;
  struct Case {
    const char* name;
    int format;
    std::string file;
    int patterns, points;
  } cases[] = {
      {"seven banks, the last angles without counts", 53, text(seven, seven.size() - 7, ""), 70,
       int(seven_records) - 1},
      {"seven banks, the last counts cut", 53, text(seven, seven.size() - 3, ""), 70, int(seven_records) - 1},
      {"counter bank, the last record cut", 52, text(bank, bank.size() - 1, bank.back().substr(0, 40) + "\n"), 0,
       int(bank_records) - 1},
      {"counter bank, a count that does not read", 52, text(bank, bank.size() - 1, "21.9 107 x 110\n"), -1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Cardomex c = run();
    c.current_file = write("cut.dat", k.file);
    c.current_format = k.format;
    lecture_fichier(c);
    if (k.patterns < 0) {
      EXPECT_FALSE(c.data_read_ok);
      continue;
    }
    ASSERT_TRUE(c.data_read_ok);
    if (k.patterns) {
      EXPECT_EQ(c.nb_patterns, k.patterns);
    }
    EXPECT_EQ(c.pat[0].nombre_de_points, k.points);
    EXPECT_EQ(c.pat[c.nb_patterns - 1].nombre_de_points, k.points);
  }
  done();
}

// Counter files: a pattern a counter, no block of file names; seven banks
// read at most Max_Points records, with one notice for their 70 patterns.
TEST_F(AuditFiles, CounterFilesShowNoFileNamesAndStopAtMaxPoints) {
  const fs::path data = fs::path(TELK_SOURCE_DIR) / "plot-classic" / "tests" / "data";
  for (auto [format, name] : {std::pair{53, "banks.mpd"}, std::pair{52, "bank.r4m"}}) {
    SCOPED_TRACE(name);
    Cardomex c = run();
    ASSERT_TRUE(c.write_file_names);
    c.current_file = (data / name).string();
    c.current_format = format;
    lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok);
    EXPECT_FALSE(c.write_file_names);
    done();
  }
  Cardomex c = run();
  c.max_patterns = 80, c.max_points = 3;  // room for the 70 counters: no tables built afresh
  allocate_arrays(c);
  c.current_file = (data / "banks.mpd").string();
  c.current_format = 53;
  script("box 1 ! NPTS = 3. Please increase MaxPoints\n");  // once, not for each counter
  lecture_fichier(c);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 70);
  EXPECT_EQ(c.pat[0].nombre_de_points, 3);
  EXPECT_EQ(c.pat[69].nombre_de_points, 3);
  // a counter bank and multi-analyser lines too: one notice, the first
  // Max_Points rows of every channel kept
  Cardomex b = run();
  b.max_patterns = 80, b.max_points = 3;
  allocate_arrays(b);
  b.current_file = (data / "bank.r4m").string();
  b.current_format = 52;
  script("box 1 ! NPTS = \n");  // once, not for each counter
  lecture_fichier(b);
  done();
  ASSERT_TRUE(b.data_read_ok);
  ASSERT_GE(b.nb_patterns, 20);
  EXPECT_EQ(b.pat[0].nombre_de_points, 3);
  EXPECT_EQ(b.pat[static_cast<std::size_t>(b.nb_patterns - 1)].nombre_de_points, 3);
  // multi-analyser data start afresh on the capacities of the settings
  Cardomex s = run();
  s.max_points = 3;
  write("cardomex.set", settings_text(s));
  Cardomex e = run();
  std::string lines;
  for (int k = 0; k < 5; ++k) lines += std::to_string(10 + k) + " 0 0 0 " + std::to_string(100 + k) + " 200 300 9 9\n";
  e.current_file = write("five.dat", lines);
  e.current_format = 51;
  script("box 1 ! NPTS = 5. Please increase MaxPoints\n");
  lecture_fichier(e);
  done();
  ASSERT_TRUE(e.data_read_ok);
  ASSERT_EQ(e.nb_patterns, 3);
  EXPECT_EQ(e.pat[0].Y, (std::vector<float>{100, 101, 102}));
  EXPECT_EQ(e.pat[2].nombre_de_points, 3);
}

// A PANalytical file's first wavelength is the program's lambda1, beside its
// second wavelength and ratio.
TEST_F(AuditFiles, PanalyticalWavelengthsAreTheProgramsPair) {
  const std::string f = write("co.udf",
                              "SampleIdent,cobalt tube ,/\nLabdaAlpha1,1.78897,/\nLabdaAlpha2,1.79285,/\n"
                              "RatioAlpha21,0.50000,/\nDataAngleRange,   10.0000,   10.7000,/\nScanStepSize,    0.100,/\n"
                              "RawScan\n     100      101      102      103      104      105      106      107\n");
  Cardomex c = run();
  c.default_wavelength = 1.540598f;
  open_data(c, 13, f);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.78897f);
  EXPECT_FLOAT_EQ(c.default_wavelength, 1.78897f);
  EXPECT_FLOAT_EQ(c.second_wavelength, 1.79285f);
  done();
}

// The first pattern read is the file that the raw-data selector and
// Reload start from; a second one leaves it.
TEST_F(AuditFiles, FirstPatternIsTheActiveFile) {
  const std::string one = write("one.dat", "10 5\n11 6\n"), two = write("two.dat", "10 7\n11 8\n");
  Cardomex c = run();
  open_data(c, 1, one);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.active_file_name, one);
  EXPECT_EQ(c.active_file_format, 1);
  open_data(c, 1, two);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.active_file_name, one);
  done();
}

// A GSAS file named on the command line is asked about as well: the answer,
// not the binning, decides the unit.
TEST_F(AuditFiles, GsasUnitAskedForACommandLineFile) {
  const std::string f = write("cl.gsa", "one bank\nBANK 1 3 1 CONST 1000 5 0 0 ESD\n     100      10     200      20     300      30\n");
  Cardomex c = run();
  c.command_line_plot = true;
  c.current_format = 11, c.current_file = f;
  script("field 2 0 1\nbutton 3 0\n");  // time of flight
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.x_is_tof);
  EXPECT_EQ(c.pat[0].X, (std::vector<float>{1000.0f, 1005.0f, 1010.0f}));
  EXPECT_EQ(c.gsas_x_unit, -1);
}

// GSAS constant binning: the question decides the unit at the first file
// of the run (centidegrees or microseconds); a later answer keeps it.
TEST_F(AuditFiles, GsasUnitAskedOnceForTheRun) {
  const std::string f = write("run.gsa",
                              "two banks\nBANK 1 3 1 CONST 1000 5 0 0 ESD\n     100      10     200      20     300      30\n"
                              "BANK 2 2 1 CONST 2000 10 0 0 ESD\n      50       5      60       6\n");
  Cardomex a = run();
  open_data(a, 11, f, "button 3 0\n");  // constant wavelength (preselected)
  ASSERT_TRUE(a.data_read_ok);
  ASSERT_EQ(a.nb_patterns, 2);
  EXPECT_EQ(a.pat[0].X, (std::vector<float>{10.0f, 10.05f, 10.1f}));
  EXPECT_EQ(a.pat[1].X, (std::vector<float>{20.0f, 20.1f}));
  EXPECT_EQ(a.pat[1].sigY, (std::vector<float>{5.0f, 6.0f}));
  EXPECT_FALSE(a.x_is_tof);
  Cardomex b = run();
  open_data(b, 11, f, "field 2 0 1\nbutton 3 0\n");  // time of flight
  ASSERT_TRUE(b.data_read_ok);
  EXPECT_TRUE(b.x_is_tof);
  EXPECT_EQ(b.pat[0].X, (std::vector<float>{1000.0f, 1005.0f, 1010.0f}));
  EXPECT_EQ(b.gsas_x_unit, -1);
  // The next plot of the run answered 2theta: the unit of the run stays.
  b.nb_patterns = b.nb_selected_patterns = 0;
  open_data(b, 11, f, "button 3 0\n");
  ASSERT_TRUE(b.data_read_ok);
  EXPECT_EQ(b.pat[0].X[0], 1000.0f);
}

// UXD and XRDML: counts or counts per second as asked (step time 2 s).
TEST_F(AuditFiles, CountsOrCountsPerSecondAsAsked) {
  const std::string counts =
      write("c.uxd", "_STEPTIME=2.0\n_TEMPERATURE=295.5\n_STEPSIZE=0.02\n_START=10.0\n_COUNTS\n100 64 0\n");
  const std::string cps = write("s.uxd", "_STEPTIME=2.0\n_STEPSIZE=0.02\n_START=10.0\n_CPS\n50 32 0\n");
  const std::string xml = write(
      "x.xrdml",
      "<?xml version=\"1.0\"?>\n<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\">\n"
      "<xrdMeasurement><usedWavelength><kAlpha1>1.5406</kAlpha1></usedWavelength>\n<scan><dataPoints>\n"
      "<positions axis=\"2Theta\"><startPosition>10.0</startPosition><endPosition>10.04</endPosition></positions>\n"
      "<commonCountingTime unit=\"seconds\">2.0</commonCountingTime>\n<counts unit=\"counts\">100 64 0</counts>\n"
      "</dataPoints></scan>\n</xrdMeasurement></xrdMeasurements>\n");
  struct Case {
    std::string file;
    int format;
    bool per_second;
    std::vector<float> y, sig;
  } cases[] = {
      {counts, 9, true, {50, 32, 0}, {5, 4, 1}},    {counts, 9, false, {100, 64, 0}, {10, 8, 1}},
      {cps, 9, true, {50, 32, 0}, {5, 4, 1}},       {cps, 9, false, {100, 64, 0}, {10, 8, 1}},
      {xml, 13, true, {50, 32, 0}, {5, 4, 1}},      {xml, 13, false, {100, 64, 0}, {10, 8, 1}},
  };
  for (const Case& k : cases) {
    Cardomex c = run();
    open_data(c, k.format, k.file, k.per_second ? "field 2 0 1\nbutton 3 0\n" : "button 3 0\n");
    ASSERT_TRUE(c.data_read_ok) << k.file;
    EXPECT_EQ(c.pat[0].Y, k.y) << k.file << " " << k.per_second;
    EXPECT_EQ(c.pat[0].sigY, k.sig) << k.file << " " << k.per_second;
    EXPECT_EQ(c.data_cps, k.per_second);
    EXPECT_FLOAT_EQ(c.pat[0].counting_time, 2.0f) << k.file << " " << k.per_second;  // either way
    EXPECT_FLOAT_EQ(c.pat[0].temperature, k.file == counts ? 295.5f : 0.0f) << k.file;
    EXPECT_EQ(c.y_legend, k.per_second ? "Intensity (arb. units /s)" : "Intensity (arb. units)");
    done();
  }
  // Cancelled: nothing read.  With "data_cps" in the settings: no question.
  Cardomex a = run();
  open_data(a, 9, counts, "button 4 0\n");
  EXPECT_FALSE(a.data_read_ok);
  EXPECT_EQ(a.nb_patterns, 0);
  done();
  Cardomex b = run();
  b.data_cps_given = b.data_cps = true;
  open_data(b, 9, counts);
  ASSERT_TRUE(b.data_read_ok);
  EXPECT_EQ(b.pat[0].Y, (std::vector<float>{50, 32, 0}));
  done();
  // A file named on the command line is read without the question; after
  // File > Reset the next file is asked about again.
  Cardomex cl = run();
  cl.command_line_plot = true;
  EXPECT_EQ(rw_control(cl, 127), 1);
  EXPECT_FALSE(cl.command_line_plot);
  open_data(cl, 9, counts, "field 2 0 1\nbutton 3 0\n");
  ASSERT_TRUE(cl.data_read_ok);
  EXPECT_EQ(cl.pat[0].Y, (std::vector<float>{50, 32, 0})) << "per second, as answered";
  done();
  // A phi scan of two: its axis, and the notice that only the first is shown.
  const std::string two = write("phi.uxd", "_DRIVE='PHI'\n_STEPTIME=1\n_STEPSIZE=1\n_START=0\n_COUNTS\n5 6\n; scan 2\n"
                                           "_DRIVE='PHI'\n_STEPTIME=1\n_STEPSIZE=1\n_START=2\n_COUNTS\n7 8\n");
  Cardomex d = run();
  open_data(d, 9, two, "button 3 0\nbox 1  ! Only the first scan of this multiple scan file can be displayed  !\n");
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_EQ(d.pat[0].Y, (std::vector<float>{5, 6}));
  EXPECT_EQ(d.x_legend, "Phi (deg.)");
  EXPECT_EQ(d.x_space, 8);
  EXPECT_FALSE(d.x_is_2theta);
  done();
  // The drive is compared as written: 'phi' is no drive the reader knows.
  Cardomex lower = run();
  open_data(lower, 9, write("lower.uxd", "_DRIVE='phi'\n_STEPTIME=1\n_STEPSIZE=1\n_START=0\n_COUNTS\n5 6\n"),
            "button 3 0\n");
  ASSERT_TRUE(lower.data_read_ok);
  EXPECT_NE(lower.x_space, 8);
  EXPECT_NE(lower.x_legend, "Phi (deg.)");
  done();
  // The notice comes when the first scan's data end on a ";" line: also
  // for one scan with a closing comment, not for a next header without one.
  for (const auto& [name, text, notice] :
       {std::tuple{"closing.uxd", "_STEPTIME=1\n_STEPSIZE=1\n_START=0\n_COUNTS\n5 6\n; end of scan\n", true},
        std::tuple{"bare.uxd", "_STEPTIME=1\n_STEPSIZE=1\n_START=0\n_COUNTS\n5 6\n_STEPTIME=1\n_COUNTS\n7 8\n", false}}) {
    SCOPED_TRACE(name);
    Cardomex e = run();
    open_data(e, 9, write(name, text),
              std::string("button 3 0\n") +
                  (notice ? "box 1  ! Only the first scan of this multiple scan file can be displayed  !\n" : ""));
    ASSERT_TRUE(e.data_read_ok);
    EXPECT_EQ(e.pat[0].Y, (std::vector<float>{5, 6}));
    done();
  }
  // Reload gives the phi scan back from its copy: x is still no 2-theta
  script("");
  EXPECT_EQ(rw_control(d, 613), 1);
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_EQ(d.pat[0].Y, (std::vector<float>{5, 6}));
  EXPECT_FALSE(d.x_is_2theta) << "the saved copy keeps its x kind";
  done();
  // a coupled scan after it: the 2-theta axis and its legend again
  const std::string coupled = write("tt.uxd", "_DRIVE='COUPLED'\n_STEPTIME=1\n_STEPSIZE=1\n_START=0\n_COUNTS\n5 6\n");
  open_data(d, 9, coupled, "button 3 0\n");
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_EQ(d.x_legend, "2 Theta (deg.)");
  EXPECT_EQ(d.x_space, 1);
  EXPECT_TRUE(d.x_is_2theta);
  done();
  // Every scan (format 56): the question and each scan's own form; the
  // sample, date and wavelengths of the header.
  const std::string multi = write("m.uxd",
                                  "_SAMPLE=quartz\n_DATEMEASURED=31-Dec-2026\n_WL1=1.5406\n_WL2=1.5444\n_WLRATIO=0.51\n"
                                  "_STEPTIME=2.0\n_STEPSIZE=0.02\n_START=10.0\n_STEPCOUNT=3\n_CPS\n50 32 0\n; scan 2\n"
                                  "_STEPTIME=2.0\n_STEPSIZE=0.02\n_START=10.0\n_STEPCOUNT=3\n_COUNTS\n100 64 0\n");
  Cardomex e = run();
  open_data(e, 56, multi, "button 3 0\nbutton 3 0\n");
  ASSERT_TRUE(e.data_read_ok);
  ASSERT_EQ(e.nb_patterns, 2);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(e.pat[k].Y, (std::vector<float>{100, 64, 0})) << k;
    EXPECT_EQ(e.pat[k].sigY, (std::vector<float>{10, 8, 1})) << k;
  }
  // each scan its own answer: counts for the first, counts per second for the second
  Cardomex e2 = run();
  open_data(e2, 56, multi, "button 3 0\nfield 2 0 1\nbutton 3 0\n");
  ASSERT_TRUE(e2.data_read_ok);
  EXPECT_EQ(e2.pat[0].Y, (std::vector<float>{100, 64, 0}));
  EXPECT_EQ(e2.pat[1].Y, (std::vector<float>{50, 32, 0}));
  EXPECT_EQ(e2.pat[1].sigY, (std::vector<float>{5, 4, 1}));
  done();
  EXPECT_EQ(e.title, "quartz");
  EXPECT_EQ(measure_date(), "31-Dec-2026");
  EXPECT_FLOAT_EQ(e.second_wavelength, 1.5444f);
  EXPECT_FLOAT_EQ(e.lambda_ratio, 0.51f);
  done();
  // A later scan's header replaces the items of the first when every scan
  // is read; a single scan keeps its own.  The sample and the date as they
  // stand after their "=", leading blanks kept.
  const std::string later = write("later.uxd",
                                  "_SAMPLE=quartz\n_DATEMEASURED=31-Dec-2026\n_WL2=1.5444\n_STEPTIME=2.0\n_STEPSIZE=0.02\n"
                                  "_START=10.0\n_COUNTS\n100 64 0\n; scan 2\n_SAMPLE= quartz 2  \n_DATEMEASURED = 1-Jan-2027\n"
                                  "_WL2=1.5450\n_DRIVE='PHI'\n_STEPTIME=2.0\n_STEPSIZE=0.02\n_START=10.0\n_COUNTS\n100 64 0\n");
  Cardomex every = run();
  open_data(every, 56, later, "button 3 0\nbutton 3 0\n");
  ASSERT_TRUE(every.data_read_ok);
  EXPECT_EQ(every.title, " quartz 2");
  EXPECT_EQ(measure_date(), " 1-Jan-2027");
  EXPECT_FLOAT_EQ(every.second_wavelength, 1.5450f);
  EXPECT_EQ(every.x_space, 8);
  done();
  Cardomex first = run();
  open_data(first, 9, later, "button 3 0\nbox 1  ! Only the first scan of this multiple scan file can be displayed  !\n");
  ASSERT_TRUE(first.data_read_ok);
  EXPECT_EQ(first.title, "quartz");
  EXPECT_EQ(measure_date(), "31-Dec-2026");
  EXPECT_FLOAT_EQ(first.second_wavelength, 1.5444f);
  EXPECT_EQ(first.x_space, 1);
  done();
  // Every scan with Max_Patterns = 2: the first scan asked for, then the
  // scan that would take the last pattern refused with the warning.
  Cardomex m = run();
  m.max_patterns = 2;
  allocate_arrays(m);
  open_data(m, 56, multi, "button 3 0\nbox 1 !! Max_Patterns =   2 in Cardomex.set !!\n");
  ASSERT_TRUE(m.data_read_ok);
  EXPECT_EQ(m.nb_patterns, 1);
  EXPECT_EQ(m.pat[0].Y, (std::vector<float>{100, 64, 0}));
  done();
  // No step time: counts per second cannot be given.
  const std::string untimed = write("u.uxd", "_STEPSIZE=0.02\n_START=10.0\n_STEPCOUNT=3\n_COUNTS\n100 64 0\n");
  for (const int format : {9, 56}) {
    Cardomex g = run();
    open_data(g, format, untimed, "field 2 0 1\nbutton 3 0\nbox 1 item not defined in the .UXD file !\n");
    EXPECT_FALSE(g.data_read_ok) << format;
    done();
  }
}

// UXD angles: the grid of "_START" and "_STEPSIZE", not a "_2THETA" line
// (the detector of an omega scan) nor the angles of a two-column form; a
// header count above Max_Points gives the point-limit notice.
TEST_F(AuditFiles, UxdAnglesFollowStartAndStep) {
  const std::string omega = write("om.uxd", "_DRIVE='OMEGA'\n_STEPTIME=1\n_STEPSIZE=0.5\n_START=5.0\n_2THETA=30.0\n"
                                            "_THETA=15.0\n_COUNTS\n5 6 7\n");
  const std::string two = write("two.uxd", "_STEPTIME=1\n_START=10.0\n_STEPSIZE=0.1\n_2THETACOUNTS\n"
                                           "40.0;4;8\n41.0;12;6\n");
  for (const int format : {9, 56}) {
    Cardomex c = run();
    open_data(c, format, omega, "button 3 0\n");
    ASSERT_TRUE(c.data_read_ok) << format;
    EXPECT_EQ(c.pat[0].X, (std::vector<float>{5.0f, 5.5f, 6.0f})) << format;
    EXPECT_EQ(c.x_space, 6);
    done();
    Cardomex d = run();
    open_data(d, format, two, "button 3 0\n");
    ASSERT_TRUE(d.data_read_ok) << format;
    EXPECT_EQ(d.pat[0].Y, (std::vector<float>{4, 8, 12, 6})) << format;
    ASSERT_EQ(d.pat[0].X.size(), 4u);
    EXPECT_FLOAT_EQ(d.pat[0].X[3], 10.3f) << format;
    done();
    Cardomex e = run();
    e.max_points = 5;
    allocate_arrays(e);
    open_data(e, format, write("many.uxd", "_STEPTIME=1\n_START=10.0\n_STEPSIZE=0.1\n_STEPCOUNT=9\n_COUNTS\n1 2 3\n"),
              "box 1 ! NPTS = 5. Please increase MaxPoints\nbutton 3 0\n");
    ASSERT_TRUE(e.data_read_ok) << format;
    EXPECT_EQ(e.pat[0].Y, (std::vector<float>{1, 2, 3})) << format;
    done();
    // "_CPS=": its next line is the first data line
    Cardomex f = run();
    open_data(f, format, write("eq.uxd", "_STEPTIME=2\n_START=10.0\n_STEPSIZE=0.1\n_CPS=3\n50 32\n8\n"),
              "button 3 0\n");
    ASSERT_TRUE(f.data_read_ok) << format;
    EXPECT_EQ(f.pat[0].Y, (std::vector<float>{100, 64, 16})) << format;
    done();
    // counts from counts per second without a step time: refused
    Cardomex g = run();
    open_data(g, format, write("cps.uxd", "_START=10.0\n_STEPSIZE=0.1\n_CPS\n50 32\n"),
              "button 3 0\nbox 1  \"STEP_TIME\" item not defined in the .UXD file !\n");
    EXPECT_FALSE(g.data_read_ok) << format;
    EXPECT_EQ(g.nb_patterns, 0) << format;
    done();
  }
  // data lines of 512 characters are read whole
  std::string wide;
  for (int k = 0; k < 50; ++k) wide += "  " + std::to_string(100000 + k);
  for (const int format : {9, 56}) {
    Cardomex w = run();
    open_data(w, format, write("wide.uxd", "_STEPTIME=1\n_START=10.0\n_STEPSIZE=0.1\n_COUNTS\n" + wide + "\n"),
              "button 3 0\n");
    ASSERT_TRUE(w.data_read_ok) << format;
    ASSERT_EQ(w.pat[0].nombre_de_points, 50) << format << " " << wide.size();
    EXPECT_EQ(w.pat[0].Y[49], 100049.0f) << format;
    done();
  }
  // A header value that does not read in a later scan: the first scan alone
  // is read, every scan is refused.
  const std::string later = write("bad2.uxd", "_STEPTIME=1\n_START=10.0\n_STEPSIZE=0.1\n_COUNTS\n1 2\n; 2\n"
                                              "_START=1O.0\n_STEPSIZE=0.1\n_COUNTS\n3 4\n");
  Cardomex a = run();
  open_data(a, 9, later, "button 3 0\nbox 1  ! Only the first scan\n");
  ASSERT_TRUE(a.data_read_ok);
  EXPECT_EQ(a.pat[0].Y, (std::vector<float>{1, 2}));
  done();
  Cardomex b = run();
  open_data(b, 56, later, "box 1 _START\n");
  EXPECT_FALSE(b.data_read_ok);
  done();
}

// Every scan of an XRDML file: the question for each scan, counts per
// second with each scan's own counting time; a scan without a counting time
// cannot be given so.
TEST_F(AuditFiles, EveryXrdmlScanInCountsPerSecond) {
  const auto xrdml = [](const std::vector<std::string>& times) {
    std::string x = "<?xml version=\"1.0\"?>\n<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\">\n"
                    "<xrdMeasurement><usedWavelength><kAlpha1>1.5406</kAlpha1></usedWavelength>\n";
    for (const std::string& t : times)
      x += "<scan><dataPoints><positions axis=\"2Theta\"><startPosition>10.0</startPosition>"
           "<endPosition>10.2</endPosition></positions>" +
           (t.empty() ? std::string() : "<commonCountingTime>" + t + "</commonCountingTime>") +
           "<counts>100 64 0</counts></dataPoints></scan>\n";
    return x + "</xrdMeasurement></xrdMeasurements>\n";
  };
  const std::string cps = "field 2 0 1\nbutton 3 0\n";
  Cardomex c = run();
  open_data(c, 58, write("two.xrdml", xrdml({"2.0", "4.0"})), cps + cps);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[0].Y, (std::vector<float>{50, 32, 0}));
  EXPECT_EQ(c.pat[0].sigY, (std::vector<float>{5, 4, 1}));
  EXPECT_EQ(c.pat[1].Y, (std::vector<float>{25, 16, 0}));
  EXPECT_EQ(c.pat[1].sigY, (std::vector<float>{2.5f, 2, 1}));
  done();
  Cardomex d = run();
  open_data(d, 58, write("untimed.xrdml", xrdml({"2.0", ""})),
            cps + cps + "box 1  \"commonCountingTime\" item not defined in the .XRDML file !\n");
  EXPECT_FALSE(d.data_read_ok);
  EXPECT_EQ(d.nb_patterns, 0);
  done();
}

// An intensity block over several lines marks each line but its last with
// "!", each line read up to its mark; a line without the mark refuses the
// file, after the question.
TEST_F(AuditFiles, XrdmlIntensityLinesWithoutTheirMarkAreRefused) {
  const auto xrdml = [](const std::string& block) {
    return "<?xml version=\"1.0\"?>\n<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\">\n"
           "<xrdMeasurement><usedWavelength><kAlpha1>1.5406</kAlpha1></usedWavelength>\n"
           "<scan><dataPoints><positions axis=\"2Theta\"><startPosition>10.0</startPosition>"
           "<endPosition>10.2</endPosition></positions><commonCountingTime>2.0</commonCountingTime>\n"
           "<intensities unit=\"counts\">" + block + "</intensities></dataPoints></scan>\n"
           "</xrdMeasurement></xrdMeasurements>\n";
  };
  const std::string counts = "field 1 0 1\nbutton 3 0\n";
  for (int format : {13, 58}) {
    Cardomex a = run();
    open_data(a, format, write("one.xrdml", xrdml("100 64 36")), counts);
    ASSERT_TRUE(a.data_read_ok) << format;
    EXPECT_EQ(a.pat[0].Y, (std::vector<float>{100, 64, 36}));
    done();
    Cardomex b = run();
    open_data(b, format, write("lines.xrdml", xrdml("100 64\n36")), counts + "box 1 ! Erroneous format ! (lines.xrdml, line 5)\n");
    EXPECT_FALSE(b.data_read_ok) << format;
    done();
    Cardomex m = run();
    open_data(m, format, write("marked.xrdml", xrdml("100 64 ! the first counts\n36 !\n")), counts);
    ASSERT_TRUE(m.data_read_ok) << format;
    EXPECT_EQ(m.pat[0].Y, (std::vector<float>{100, 64, 36}));
    EXPECT_FLOAT_EQ(m.pat[0].X[2], 10.2f);
    done();
  }
}

// The menu's constant-time normalisation: its report window, the file
// loaded in place of the scans.
TEST_F(AuditFiles, NormalisationReportWindow) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\">\n"
      "<xrdMeasurement><usedWavelength><kAlpha1>1.5406</kAlpha1></usedWavelength>\n";
  for (const char* t : {"1.0", "3.0"})
    xml += std::string("<scan><dataPoints><positions axis=\"2Theta\"><startPosition>10.0</startPosition>"
                       "<endPosition>10.9</endPosition></positions><commonCountingTime>") +
           t + "</commonCountingTime><counts>100 100 100 100 100 100 100 100 100 100</counts></dataPoints></scan>\n";
  xml += "</xrdMeasurement></xrdMeasurements>\n";
  const std::string f = write("two.xrdml", xml);
  Cardomex c = run();
  c.current_file = f, c.current_format = 58;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 2);
  script("box 1 >> The two_INSTRM10.dat file has been created.\n");
  rw_control(c, 609);
  done();
  ASSERT_TRUE(rwkit::window_exists(c.normalisation_window));
  const std::string text = rwkit::window_text(c.normalisation_window);
  EXPECT_NE(text.find("      #  1"), std::string::npos) << text;
  EXPECT_NE(text.find("      #  2"), std::string::npos) << text;
  EXPECT_NE(text.find("  data are normalised to a constant acquisition time:         2.00000 sec."), std::string::npos)
      << text;
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].nombre_de_points, 10) << "the two scans' points at the same angles joined";
  // A second run replaces the window.
  const int first = c.normalisation_window;
  c.current_file = f, c.current_format = 58, c.nb_patterns = c.nb_selected_patterns = 0;
  lecture_fichier(c);
  script("box 1 file has been created\n");
  rw_control(c, 609);
  done();
  EXPECT_FALSE(rwkit::window_exists(first));
  EXPECT_TRUE(rwkit::window_exists(c.normalisation_window));
  // From a command file: the report too, the scans kept.
  const int menu_window = c.normalisation_window;
  Cardomex k = run();
  k.current_file = f, k.current_format = 58;
  lecture_fichier(k);
  ASSERT_TRUE(k.data_read_ok);
  k.working_directory = "elsewhere";
  k.title = "  two scans";
  const std::string joined = constant_time_normalization(k, true);
  ASSERT_FALSE(joined.empty());
  {
    std::ifstream in(joined);
    std::string l;
    for (int i = 0; i < 4; ++i) std::getline(in, l);
    EXPECT_EQ(l, "! SAMPLE:              two scans");  // leading blanks stay
  }
  EXPECT_EQ(k.working_directory, platform::split_path(f).folder);  // the file dialogs start at the data
  ASSERT_TRUE(rwkit::window_exists(k.normalisation_window));
  EXPECT_NE(rwkit::window_text(k.normalisation_window).find("      #  2"), std::string::npos);
  EXPECT_EQ(k.nb_patterns, 2);
  // A file of another format read after the scans: refused.
  const std::string xy = write("more.xy", "10 5\n11 6\n12 7\n");
  k.current_file = xy, k.current_format = 1;
  lecture_fichier(k);
  ASSERT_TRUE(k.data_read_ok);
  ASSERT_EQ(k.nb_patterns, 3);
  fs::remove(joined);
  script("box 1 This routine is adapted for multiscans data files !\n");
  EXPECT_TRUE(constant_time_normalization(k, true).empty());
  done();
  EXPECT_FALSE(fs::exists(joined));
  rwkit::destroy_window(k.normalisation_window);
  rwkit::destroy_window(menu_window);
}

// Refusals of the instrument, CPI, GSAS and free-format readers from the
// menu: the box (its title where it is not the file's) and the log line of
// each reader.
TEST_F(AuditFiles, ReaderRefusalsWithTheirOwnTitlesAndLogLines) {
  std::ofstream(dir / "cardomex.set") << "[OPTIONS]\nwrite_log_file = y\n";
  struct Case {
    int format;
    const char* name;
    const char* text;
    const char* steps;  // before the box
    const char* box;    // held by the box's title or text
    const char* log;    // a whole line of the log
  } cases[] = {
      {2, "bad.dat", "title\n 20.0 0.1 10.0\n1 2 3\n", "", "! THmin <= THmax ! (bad.dat, line 2)", " => Problem: ! THmin <= THmax !"},
      {2, "bad.dat", "title\n 20.0 0.1 10.0\n1 2 3\n", "", "Cardomex message:/", " => Problem: ! THmin <= THmax !"},
      {3, "bad.dat", " 12.0 0.1 12.0\n 1   100\n", "", "! THmin <= THmax !", " => Problem: THmin <= THmax !"},
      // a range line that does not read: the format's own text
      {3, "bad.dat", " 12.0 abc 20.0\n 1   100\n", "", "Error reading the \"2Theta_min step 2theta_max\" line", ""},
      {10, "bad.dat", "a\nb\nc\nd\n 10.0 0.5 10.0\n     1       100\n", "button 3 0\n", "! THmin <= THmax !",
       " => Problem: ! THmin <= THmax !"},
      {2, "bad.dat", "10.0 0.05 10.02\n1 2 3\n", "", "! Problem with THmin, step & THmax !",
       " => ! Problem with THmin, step & THmax !"},
      // format 6: no blank between the title's colon and the file name
      {6, "bad.dat", "title\nx\ny\n     3      0.000     0.000    0       0.0       0.0\n10 0.5 10.2\n1 2 3\n", "",
       "Cardomex message:/", " => ! Problem with THmin, step & THmax !"},
      {12, "bad.cpi", "comment\n20.0\n10.0\n0.02\nCu\n1.5406\nSCANDATA\n1\n2\n", "", "! THmin <= THmax !",
       " => Problem: ! THmin <= THmax !"},
      {11, "bad.gsa", "title\nBANK 1 2 1 SLOG 1000 5 0 0 STD\n 1 100 1 200\n", "", "Cardomex message: GSAS data",
       " => Problem: Only BINTYP=CONST is allowed for standard data"},
      {11, "bad.gsa", "title\nBANK 1 2 1 SLOG 1000 5 0 0 ESD\n 100 10 200 20\n", "",
       "=> Only BINTYP=CONST is allowed for ESD data (bad.gsa, line 2)", "=> Problem: only BINTYP=CONST is allowed for ESD data"},
      {11, "bad.gsa", "title\nBANK 1 2 1 SLOG 1000 5 0 0 ALT\n 1 100 1 200\n", "", "Cardomex message: GSAS data",
       " => Problem: only BINTYP=RALF or CONST is allowed for ALT data"},
      {11, "bad.gsa", "title\nBANK 1 2 1 CONST 1000 5 0 0 XYZ\n 1 100 1 200\n", "", " !! XYZ keyword not recognized by Cardomex !!",
       " !! XYZ keyword not recognized by Cardomex !!"},
      // the binning and record words compared as written
      {11, "low.gsa", "title\nBANK 1 2 1 const 1000 5 0 0 STD\n 1 100 1 200\n", "", "Cardomex message: GSAS data",
       " => Problem: Only BINTYP=CONST is allowed for standard data"},
      {11, "low.gsa", "title\nBANK 1 2 1 CONST 1000 5 0 0 fxye\n 10 100 1\n 11 200 1\n", "",
       " !! fxye keyword not recognized by Cardomex !!", " !! fxye keyword not recognized by Cardomex !!"},
      {11, "bad.gsa", "title\n 1 100 1 200\n", "", "Cardomex message: GSAS data",
       "=> Problem: Error in the input GSAS-file: BANK not found!"},
      // a BANK line beyond seven lines, and a second one beyond seven after the first bank's records
      {11, "far.gsa", "title\na\nb\nc\nd\ne\nf\nBANK 1 2 1 CONST 1000 5 0 0 ESD\n     100      10     200      20\n", "",
       "Cardomex message: GSAS data", "=> Problem: Error in the input GSAS-file: BANK not found!"},
      {11, "far.gsa", "title\nBANK 1 2 1 CONST 1000 5 0 0 ESD\n     100      10     200      20\na\nb\nc\nd\ne\nf\ng\n"
       "BANK 2 2 1 CONST 1000 5 0 0 ESD\n     100      10     200      20\n", "button 3 0\n",
       "Cardomex message: GSAS data", "=> Problem: Error in the input GSAS-file: BANK not found!"},
      {1, "bad.xy", "10.0 -NaN\n10.1 5\n", "", " ==> Error reading: string  2 is -NaN !! (bad.xy, line 1)", ""},
      {10, "bad.dat", "a\nb\nc\nd\n 10.0 0.5 11.0\n     1       100     0       100     4       200\n", "button 3 0\n",
       " ! Zero time at     2point ! (bad.dat, line 6)", ""},
      {57, "bad.q7v", "FILE 1\nx\n2\n", "", "Cardomex message: Q7V data", " => Erroneous format !"},
      {13, "cut.udf", "SampleIdent,Sample5 ,/\nTitle1,Dat ,/\nDataAngleRange, 10.0, 20.0,/\n", "",
       "! Erroneous format ! (cut.udf, line 3)", " => ! Erroneous format !"},
      {57, "bad.q7v", "FILE 1\nx\n2\nx\nTYPE: 0\nx\nx\n 0 0 0 0 1.0 0.0 0.0\n  1.000  0.000  0.000  100.      0.\n  1.010  0.000  0.000  100.      1.\n", "",
       "! Problem with monitor value ! (bad.q7v, line 9)", " => ! Problem with monitor value!"},
      {57, "same.q7v", "FILE 1\nx\n2\nx\nTYPE: 0\nx\nx\n 0 0 0 0 1.0 0.0 -2.0\n  1.000  0.000 -2.000  100.   1000.\n", "",
       "! Problem with Q scan (same.q7v, line 9)", " => ! Problem !"},
      {53, "bad.mpd", "h\nh\nh\nh\nh\nh\nh\n 1 1.0 400 0 0 0 0 0 0\n", "", "! Erroneous format: 2THETA > 360. !",
       " => Problem: ! Erroneous format: 2THETA > 360. !"},
      // seven banks: a record that does not read; a counter bank: its wavelength
      {53, "bad.mpd", "h\nh\nh\nh\nh\nh\nh\n 1 1.0 x 0 0 0 0 0 0\n", "", "! Problem ! (bad.mpd, line 8)", " => Problem !"},
      {52, "bad.r4m", "h\nlambda : x\nh\nh\nh\nh\nh\nh\nh\nh\nh\nh\n 10.0 1 2\n", "",
       "Error reading line #2 (bad.r4m, line 2)", ""},
      // a UXD header without its data block, read for its first scan or for all
      {9, "cut.uxd", "_START=10.0\n_STEPSIZE=0.5\n", "", "! Erroneous format ! (cut.uxd, line 2)", " => ! Erroneous format !"},
      {56, "cut.uxd", "_START=10.0\n_STEPSIZE=0.5\n", "", "! Erroneous format ! (cut.uxd, line 2)",
       " => ! Erroneous format !"},
  };
  for (const Case& k : cases) {
    const std::string f = write(k.name, k.text);
    Cardomex c = run();
    open_data(c, k.format, f, std::string(k.steps) + "box 1 " + k.box + "\n");
    EXPECT_FALSE(c.data_read_ok) << k.text;
    EXPECT_EQ(c.nb_patterns, 0) << k.text;
    done();
    if (*k.log) {
      EXPECT_NE(log().find("\n " + std::string(k.log) + "\n"), std::string::npos) << k.text << log();
    }
  }
  // The CPI range refusals: the box titled by the file, each its own log line.
  const std::string cpi_cases[][3] = {
      {"comment\n20.0\n10.0\n0.02\nCu\n1.5406\nSCANDATA\n1\n2\n", "Cardomex message: ", " => Problem: ! THmin <= THmax !"},
      {"comment\n10.0\n10.01\n0.5\nCu\n1.5406\nSCANDATA\n1\n2\n", "Cardomex message:",
       " => ! Problem with THmin, step & THmax !"}};
  for (const auto& k : cpi_cases) {
    fs::remove(dir / "cardomex.log");
    const std::string f = write("range.cpi", k[0]);
    Cardomex c = run();
    open_data(c, 12, f, "box 1 " + k[1] + f + "\n");
    EXPECT_FALSE(c.data_read_ok) << k[0];
    done();
    EXPECT_NE(log().find("\n " + k[2] + "\n"), std::string::npos) << k[0] << log();
  }
  // A header value that does not read, named by its line of the header.
  const std::string cpi_values[][2] = {{"comment\n1o.0\n", ": line 2 (2Theta_min)"},
                                       {"comment\n10.0\n2o.0\n", ": line3 (2Theta_max"},
                                       {"comment\n10.0\n20.0\nstep\n", ": line 4 (2theta_step)"},
                                       {"comment\n10.0\n20.0\n0.5\nCu\nwave\n", ": line 6 (wavelength)"}};
  for (const auto& k : cpi_values) {
    fs::remove(dir / "cardomex.log");
    const std::string f = write("value.cpi", k[0] + "SCANDATA\n1\n2\n");
    Cardomex c = run();
    open_data(c, 12, f, "box 1 Cardomex message: ERROR in file " + f + "\n");
    EXPECT_FALSE(c.data_read_ok) << k[0];
    done();
    EXPECT_NE(log().find(" => ERROR in file " + f + " : " + k[1] + " ("), std::string::npos) << k[0] << log();
  }
  // An input error in the box titled by the file and in the log.
  const std::string commas = write("commas.xy", "10,0000 147,0\n10,0250 150,0\n");
  Cardomex e = run();
  open_data(e, 1, commas, "box 1 Cardomex message: ERROR in file " + commas + "\n");
  EXPECT_FALSE(e.data_read_ok);
  done();
  EXPECT_NE(log().find("\n  => ERROR in file " + commas +
                       " : ! The numbers are written with decimal commas: a point is needed ! (commas.xy, line 1)\n"),
            std::string::npos)
      << log();
  // The -NaN column's box is a warning.
  Cardomex c = run();
  open_data(c, 1, write("bad.xy", "10.0 2 -NaN\n"), "box 1 Cardomex WARNING:\n");
  EXPECT_FALSE(c.data_read_ok);
}

// Open pattern file: the patterns held decide what may join them, the
// log names the format and the file, the first pattern takes the settings'
// scale and a pattern read in the d space comes in that space.
TEST_F(AuditFiles, OpenPatternFileBesideThePatternsHeld) {
  std::ofstream(dir / "cardomex.set") << "[OPTIONS]\nwrite_log_file = y\nY_scale = LOG\n";
  const std::string tof = write("tof.xy", "1000 5\n1010 6\n1020 7\n");
  const std::string cw = write("cw.xy", "10.0 100\n20.0 200\n30.0 300\n");
  Cardomex c = run();
  open_data(c, 1, tof);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.x_is_tof);
  EXPECT_TRUE(c.y_scale_log) << "the first pattern in the scale of the settings";
  EXPECT_FLOAT_EQ(c.pat[0].Y[0], std::log(5.0f));
  const std::string log1 = log();
  EXPECT_NE(log1.find("\n           format:     1. X,Y data + INSTRM=10\n"), std::string::npos) << log1;
  EXPECT_NE(log1.find("\n           file name: " + tof + "\n"), std::string::npos) << log1;
  // Constant-wavelength formats beside time of flight: refused before the
  // file is chosen; formats 1, 11 and 14 may join.
  script("field " + std::to_string(format_item(2)) + " 0 1\nbutton " + std::to_string(format_ok) +
         " 0\nbox 1 ! Constant wavelength data cannot be mixed with time of flight data !\n");
  rw_control(c, 101);
  done();
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_NE(log().find("\n  => ! Constant wavelength data can not be mixed with time of flight data !\n"), std::string::npos);
  open_data(c, 1, write("tof2.xy", "1000 8\n1010 9\n"));
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_TRUE(c.y_scale_log);
  EXPECT_FLOAT_EQ(c.pat[1].Y[1], std::log(9.0f)) << "a later pattern in the scale on the screen";
  // The same from the command line.
  Cardomex e = run();
  e.current_file = cw;
  bool unknown = false;
  lecture_fichier_cmd(e, 1, unknown);
  ASSERT_TRUE(e.data_read_ok);
  EXPECT_TRUE(e.y_scale_log);
  EXPECT_FLOAT_EQ(e.pat[0].Y[0], std::log(100.0f));
  // Max_Patterns held: the notice, no dialog.
  c.max_patterns = 2;
  script("box 1 !! Max_Patterns =   2 in Cardomex.set !!\n");
  rw_control(c, 101);
  done();
  EXPECT_EQ(c.nb_patterns, 2);

  // Single-crystal scans held give way to the pattern file.
  Cardomex s = run();
  open_data(s, 1, cw);
  ASSERT_TRUE(s.data_read_ok);
  s.pat[0].file.format_number = 57;
  s.scan_data = true;
  open_data(s, 1, cw);
  ASSERT_TRUE(s.data_read_ok);
  EXPECT_EQ(s.nb_patterns, 1);
  EXPECT_EQ(s.pat[0].file.format_number, 1);

  // A 2theta pattern joins the patterns held in d in that space.
  std::ofstream(dir / "cardomex.set") << "[OPTIONS]\nwrite_log_file = y\n";
  Cardomex d = run();
  open_data(d, 1, cw);
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_FALSE(d.y_scale_log);
  const float lambda = d.pat[0].longueur_d_onde;
  ASSERT_GT(lambda, 0.5f);
  rw_control(d, 504);
  ASSERT_EQ(d.x_space, 3);
  const float d_of_20 = d.pat[0].X[1];
  EXPECT_NEAR(d_of_20, lambda / (2 * std::sin(10.0 * M_PI / 180)), 1e-4);
  open_data(d, 1, cw);
  ASSERT_TRUE(d.data_read_ok);
  ASSERT_EQ(d.nb_patterns, 2);
  EXPECT_NEAR(d.pat[0].X[1], d_of_20, 1e-5) << "the held pattern back in d";
  EXPECT_NEAR(d.pat[1].X[1], d_of_20, 1e-5) << "the new pattern in d";
}

// Format 2 grids of a few points, or after many text lines, read whole;
// a grid cut short refused at the file's end.
TEST_F(AuditFiles, ShortFreeFormatGridsRead) {
  std::string many = "t1\nt2\nt3\nt4\nt5\nt6\nt7\nt8\nt9\n 10.0 0.1 12.0 nine lines\n";
  for (int i = 1; i <= 21; ++i) many += " " + std::to_string(i);
  // every count on one line, far past 180 columns
  std::string wide = "10.0 0.05 100.0 sample one\n";
  for (int i = 1; i <= 1801; ++i) wide += std::to_string(i) + " ";
  struct Case {
    std::string text, title;
    int npts;
    float last_x, last_y;
  } cases[] = {{"10.0 0.5 12.0 sample\n1 2\n3 4 5\n", "sample", 5, 12.0f, 5.0f},
               {many + "\n", "nine lines", 21, 12.0f, 21.0f},
               {wide + "\n", "sample one", 1801, 100.0f, 1801.0f},
               // the range line is read in its first 132 characters
               {"10.0 0.5 12.0 " + std::string(110, 'a') + " " + std::string(30, 'b') + "\n1 2 3 4 5\n",
                std::string(110, 'a') + " " + std::string(7, 'b'), 5, 12.0f, 5.0f}};
  for (const Case& k : cases) {
    const std::string f = write("grid.dat", k.text);
    Cardomex c = run();
    open_data(c, 2, f);
    ASSERT_TRUE(c.data_read_ok) << k.text;
    ASSERT_EQ(c.pat[0].nombre_de_points, k.npts);
    EXPECT_FLOAT_EQ(c.pat[0].X[0], 10.0f);
    EXPECT_NEAR(c.pat[0].X[k.npts - 1], k.last_x, 1e-5);
    EXPECT_EQ(c.pat[0].Y[k.npts - 1], k.last_y);
    EXPECT_FLOAT_EQ(c.pat[0].sigY[1], std::sqrt(c.pat[0].Y[1]));
    EXPECT_EQ(c.title, k.title);
    done();
  }
  std::string none;
  for (int i = 1; i <= 16; ++i) none += "text " + std::to_string(i) + "\n";
  const std::string text = write("text.dat", none + " 10 0.5 12\n1 2 3 4 5\n");
  Cardomex t = run();
  open_data(t, 2, text, "box 1 Error reading the \"2Theta_min step 2Theta_max\" line (text.dat, line 15)\n");
  EXPECT_FALSE(t.data_read_ok);
  done();
  // a line with a "-NaN" field ends the search of the range line
  for (const auto& [head, column] : {std::pair{"abc -NaN 3\n10 0.5 12\n", " 2"}, std::pair{"10 0.5 12 -NaN\n", " 4"}}) {
    const std::string nan = write("nan.dat", std::string(head) + "1 2 3 4 5\n");
    Cardomex n = run();
    open_data(n, 2, nan,
              std::string("box 1  ==> Error reading: string ") + column + " is -NaN !!\n" +
                  "box 1 Error reading the \"2Theta_min step 2Theta_max\" line (nan.dat, line 1)\n");
    EXPECT_FALSE(n.data_read_ok) << head;
    EXPECT_EQ(n.nb_patterns, 0);
    done();
  }
  const std::string cut = write("cut.dat", "10.0 0.5 12.0\n1 2 3\n");
  Cardomex c = run();
  open_data(c, 2, cut, "box 1 ! The file ends before its 5 counts ! (cut.dat, line 2)\n");
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 0);
}

// An instrument grid is a time-of-flight pattern when it starts above 180,
// whatever its end.
TEST_F(AuditFiles, InstrumentGridStartingAbove180IsTimeOfFlight) {
  const auto counts = [](int n) {
    std::string t;
    for (int i = 1; i <= n; ++i) t += std::to_string(i) + (i % 10 ? " " : "\n");
    return t + "\n";
  };
  const struct {
    int format;
    std::string text;
    bool tof;
  } cases[] = {{2, "100 1 300\n" + counts(201), false},
               {2, "200 1 300\n" + counts(101), true},
               {8, "title\nline\n1000 10 1020\n1 2 3\n1 1 1\n", true},
               {8, "title\nline\n100 100 300\n1 2 3\n1 1 1\n", false}};
  for (const auto& k : cases) {
    const std::string f = write("grid.dat", k.text);
    Cardomex c = run();
    open_data(c, k.format, f);
    ASSERT_TRUE(c.data_read_ok) << k.text.substr(0, 20);
    EXPECT_EQ(c.x_is_tof, k.tof) << k.format << ": " << k.text.substr(0, 20);
    EXPECT_EQ(c.x_legend, k.tof ? "t.o.f. (microsec.)" : "2 Theta (deg.)");
    done();
  }
}

TEST_F(AuditFiles, BufferFileTakesTheFirstMaxPatternsNames) {
  std::string list = "TITLE  twenty-five runs\n";
  for (int k = 1; k <= 25; ++k) list += "run" + std::to_string(k) + ".dat  " + std::to_string(280 + k) + ".0\n";
  const std::string buf = write("runs.buf", list);
  Cardomex c = run();
  c.max_patterns = 20;
  allocate_arrays(c);
  c.current_file = buf;
  lecture_fichier_tampon(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_selected_patterns, 20);
  EXPECT_FALSE(c.room_for_results);
  EXPECT_EQ(c.pat[19].file.file_name, (dir / "run20.dat").string()) << "the temperature after the name is ignored";
  EXPECT_EQ(c.buffer_title, " twenty-five runs");
}

}  // namespace

// The x-space line of a graphics file opened from the menu: the measured
// variable, a micro-structure plot of either kind, the single-crystal plot types
// (other codes leave the types the settings give: F2calc = F2obs, cleared).
TEST_F(AuditFiles, GraphicsFileXSpaceLineSetsThePlotKind) {
  struct Case {
    const char* line;
    bool micro, whp, ass, f2, stl, flipping, tof;
  };
  const Case cases[] = {
      {"1  0", false, false, false, false, false, false, false}, {"1  1", false, false, false, false, false, false, true},
      {"0 -1", true, true, false, false, false, false, false},   {"0 -2", true, false, true, false, false, false, false},
      {"-1  0", false, false, false, true, false, false, false}, {"4  0", false, false, false, false, true, false, false},
      {"-2  0", false, false, false, false, false, true, false}};
  for (const Case& k : cases) {
    Cardomex c = run();
    c.plot_F2_F2 = true;  // from an earlier plot
    const std::string file = write("kind.pgf", std::string("# X SPACE:         ") + k.line +
                                                   "\n# NUMBER OF PATTERNS:      1\n# >>>>>>>> PATTERN #: 1\n"
                                                   "#  NUMBER OF POINTS :  2\n#   DATA: X Y\n 1.0 10.0\n 2.0 20.0\n"
                                                   "# END OF FILE\n");
    script("selector " + file + "\n");
    rw_control(c, 112);
    ASSERT_TRUE(c.data_read_ok) << k.line;
    EXPECT_EQ(c.microstructure_plot, k.micro) << k.line;
    EXPECT_EQ(c.dlg.whp_plot, k.whp) << k.line;
    EXPECT_EQ(c.ass_plot, k.ass) << k.line;
    EXPECT_EQ(c.plot_F2_F2, k.f2) << k.line;
    EXPECT_EQ(c.plot_I_stl, k.stl) << k.line;
    EXPECT_EQ(c.plot_flipping_ratio, k.flipping) << k.line;
    EXPECT_EQ(c.x_is_tof, k.tof) << k.line;
  }
}

// The counts-per-second question names the file last chosen in a file
// dialog, not the data file read (a plot file's data, a file of a series).
TEST_F(AuditFiles, CountsQuestionNamesTheFileLastChosen) {
  Cardomex c = run();
  c.current_file = (dir / "scan.xrdml").string();
  c.selected_short_name = "chosen.pgf  ";
  EXPECT_EQ(cps_question(c, " :"), "chosen.pgf :");
  EXPECT_EQ(cps_question(c, " !"), "chosen.pgf !");
  done();
}

namespace {

class PanalyticalTitles : public cardomex_tests::Session_Folder {
 protected:
  void SetUp() override { open_folder("cardomex_panalytical_titles_", ""); }
};

}  // namespace

// A title keyword without a text blanks the title the file before left.
TEST_F(PanalyticalTitles, AKeywordWithoutTextBlanksTheTitle) {
  const auto csv = [&](const std::string& name, const std::string& title) {
    std::ofstream(dir / name) << "Title 1," << title
                              << "\nK-Alpha1 wavelength,1.54056\nNo. of points,2\n[Scan points]\nAngle,Intensity\n"
                                 "10.0,1\n10.1,2\n";
    return (dir / name).string();
  };
  Cardomex c = run();
  for (const auto& [file, want] : {std::pair<std::string, std::string>{csv("a.csv", " first run"), " first run"},
                                   {csv("b.csv", ""), ""}}) {
    script("field 15 0 1\nbutton 19 0\nselector " + file + "\n");
    rw_control(c, 101);
    ASSERT_TRUE(c.data_read_ok) << file;
    EXPECT_EQ(c.title, want) << file;
  }
  done();
}

// One wavelength only: a UDF file measured with a monochromator, an XRDML
// file whose intended wavelength is K-Alpha 1, whatever second line they give.
TEST_F(AuditFiles, MonochromatedFilesKeepOneWavelength) {
  const std::string udf = write("mono.udf", "SampleIdent,s ,/\nLabdaAlpha1,    1.54060,/\nLabdaAlpha2,    1.54439,/\n"
                                            "RatioAlpha21,   0.50000,/\nMonochromatorUsed, YES,/\n"
                                            "DataAngleRange,   10.0000,   10.2000,/\nScanStepSize,    0.100,/\n"
                                            "RawScan\n     100,     200,     300/\n");
  const std::string xml = write(
      "mono.xrdml",
      "<?xml version=\"1.0\"?>\n<xrdMeasurements>\n<usedWavelength intended=\"K-Alpha 1\">\n"
      "<kAlpha1 unit=\"Angstrom\">1.5406</kAlpha1>\n<kAlpha2 unit=\"Angstrom\">1.5444</kAlpha2>\n"
      "<ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>\n</usedWavelength>\n<scan><dataPoints>\n"
      "<positions axis=\"2Theta\"><startPosition>10.0</startPosition><endPosition>10.04</endPosition></positions>\n"
      "<commonCountingTime unit=\"seconds\">2.0</commonCountingTime>\n<intensities unit=\"counts\">100 64 0</intensities>\n"
      "</dataPoints></scan>\n</xrdMeasurements>\n");
  for (const std::string& file : {udf, xml}) {
    Cardomex c = run();
    c.data_cps_given = true, c.data_cps = false;
    open_data(c, 13, file);
    ASSERT_TRUE(c.data_read_ok) << file;
    EXPECT_EQ(c.pat[0].nombre_de_points, 3) << file;
    EXPECT_FLOAT_EQ(c.default_wavelength, 1.5406f) << file;
    EXPECT_FLOAT_EQ(c.second_wavelength, 1.5406f) << file;
    EXPECT_FLOAT_EQ(c.lambda_ratio, 1.0f) << file;
    done();
  }
}

namespace {

std::string xrdml_text(const std::string& wavelength_block, const std::string& counts) {
  return "<?xml version=\"1.0\"?>\n<xrdMeasurements>\n" + wavelength_block +
         "<scan><dataPoints>\n<positions axis=\"2Theta\"><startPosition>10.0</startPosition>"
         "<endPosition>10.04</endPosition></positions>\n"
         "<commonCountingTime unit=\"seconds\">2.0</commonCountingTime>\n<intensities unit=\"counts\">" +
         counts + "</intensities>\n</dataPoints></scan>\n</xrdMeasurements>\n";
}

}  // namespace

// An XRDML file without its wavelengths takes those of the XRDML file read
// before, and its one-wavelength word; a UDF file that does not say whether
// a monochromator was used keeps the last UDF file's word.
TEST_F(AuditFiles, PanalyticalFilesKeepWhatTheLastFileOfTheirKindGave) {
  const std::string mono =
      "<usedWavelength intended=\"K-Alpha 1\">\n<kAlpha1 unit=\"Angstrom\">0.7093</kAlpha1>\n"
      "<kAlpha2 unit=\"Angstrom\">0.7136</kAlpha2>\n<ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>\n</usedWavelength>\n";
  const std::string first = write("first.xrdml", xrdml_text(mono, "100 64 0"));
  const std::string bare = write("bare.xrdml", xrdml_text("", "1 4 9"));
  const std::string other = write("other.dat", "# WAVE = 1.2345 1.2400 0.4\n10 1\n11 2\n");
  const std::string udf_head = "SampleIdent,s ,/\nLabdaAlpha1,    1.54060,/\nLabdaAlpha2,    1.54439,/\n"
                               "RatioAlpha21,   0.50000,/\n";
  const std::string udf_tail = "DataAngleRange,   10.0000,   10.2000,/\nScanStepSize,    0.100,/\n"
                               "RawScan\n     100,     200,     300/\n";
  const std::string udf_mono = write("mono.udf", udf_head + "MonochromatorUsed, YES,/\n" + udf_tail);
  const std::string udf_silent = write("silent.udf", udf_head + udf_tail);
  const std::string udf_no = write("no.udf", udf_head + "MonochromatorUsed, NO,/\n" + udf_tail);
  for (const int format : {13, 58}) {  // one scan, every scan
    Cardomex c = run();
    c.data_cps_given = true, c.data_cps = false;
    open_data(c, format, first);
    ASSERT_TRUE(c.data_read_ok);
    open_data(c, 1, other);  // another kind of file in between
    ASSERT_TRUE(c.data_read_ok);
    ASSERT_FLOAT_EQ(c.default_wavelength, 1.2345f);
    c.data_cps_given = true, c.data_cps = false;
    open_data(c, format, bare, format == 58 ? "button 3 0\n" : "");  // every scan: counts, as asked
    ASSERT_TRUE(c.data_read_ok) << format;
    EXPECT_FLOAT_EQ(c.pat[c.nb_patterns - 1].longueur_d_onde, 0.7093f) << format;
    EXPECT_FLOAT_EQ(c.default_wavelength, 0.7093f) << format;
    EXPECT_FLOAT_EQ(c.second_wavelength, 0.7093f) << format << ": K-Alpha 1 intended, one wavelength";
    EXPECT_FLOAT_EQ(c.lambda_ratio, 1.0f) << format;
    if (format == 58) {
      EXPECT_TRUE(c.wavelength_known);
      EXPECT_FLOAT_EQ(c.file_wavelength, 0.7093f);
    }
    done();
  }
  {
    Cardomex c = run();
    open_data(c, 13, udf_mono);
    ASSERT_TRUE(c.data_read_ok);
    open_data(c, 13, udf_silent);
    ASSERT_TRUE(c.data_read_ok);
    EXPECT_FLOAT_EQ(c.second_wavelength, 1.5406f) << "the monochromator of the last UDF file";
    EXPECT_FLOAT_EQ(c.lambda_ratio, 1.0f);
    open_data(c, 13, udf_no);
    ASSERT_TRUE(c.data_read_ok);
    EXPECT_FLOAT_EQ(c.second_wavelength, 1.54439f);
    EXPECT_FLOAT_EQ(c.lambda_ratio, 0.5f);
    done();
  }
}

// Every scan of an XRDML file without a wavelength, none read before: the
// pointer's read-out knows no d, whatever an earlier file of another kind gave.
TEST_F(AuditFiles, XrdmlScansWithoutWavelengthGiveTheReadOutNone) {
  const std::string bare = write("bare.xrdml", xrdml_text("", "1 4 9"));
  const std::string other = write("other.dat", "# WAVE = 1.2345\n10 1\n11 2\n");
  Cardomex c = run();
  c.data_cps_given = true, c.data_cps = false;
  open_data(c, 1, other);
  ASSERT_TRUE(c.data_read_ok);
  c.wavelength_known = true, c.file_wavelength = 1.2345f;
  open_data(c, 58, bare);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.wavelength_known);
  EXPECT_FLOAT_EQ(c.file_wavelength, 0.0f);
  done();
}
