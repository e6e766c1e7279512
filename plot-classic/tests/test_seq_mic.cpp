// The sequential micro-structure series: the reflections of the first block
// listed, one chosen and its size or strain plotted against the file order,
// a cancelled dialog changing nothing, damaged lists refused with the line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "plot-classic/series/series.h"
#include "plot-classic/shell/cardomex.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}();

const char* const header =
    "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain";

// A reflection line: eleven values of ten columns, then h, k, l (I6 each).
std::string reflection(double size, double strain, int h, int k, int l) {
  char buf[256];
  std::string s;
  for (double v : {0.25, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08}) {
    std::snprintf(buf, sizeof buf, "%10.4f", v);
    s += buf;
  }
  std::snprintf(buf, sizeof buf, "%10.2f%10.2f%6d%6d%6d", size, strain, h, k, l);
  return s + buf;
}

// n refined files, two reflections each: sizes 100 j and 200 j, strains j.
std::string series(int n) {
  std::string t = "# Sequential Zandrovi: \n# Number of data files: " + std::to_string(n) + "\n";
  for (int j = 1; j <= n; ++j)
    t += "#\n#  PCR file: a.pcr\n#  MIC file: a" + std::to_string(j) + "_1.mic\n  " + header + "\n" +
         reflection(100 * j, j, 1, 0, 0) + "\n   " + reflection(200 * j, 10 * j, 1, -1, 2) + "\n\n";
  return t;
}

class SeqMic : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("cardomex_seq_mic_" + std::to_string(::getpid()));
  void SetUp() override {
    ASSERT_TRUE(rwkit::initialise_kit());
    fs::create_directories(dir);
  }
  void TearDown() override {
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
    rwkit::end_dialog_answers();
    wkit::end_script();
    fs::remove_all(dir);
  }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  static Cardomex run() {
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    return c;
  }
};

}  // namespace

TEST_F(SeqMic, SizeAndStrainOfTheChosenReflection) {
  const std::string file = write("a_1_seq.mic", series(5));
  // the second reflection's size, a legend of its own; then its strain; then Cancel
  rwkit::set_dialog_answers({{.values = {{1, "2"}, {5, "Temperature (K)"}}, .press = 6},
                             {.values = {{1, "2"}, {3, "1"}}, .press = 6},
                             {.press = 7}});
  Cardomex c = run();
  lecture_seq_list(c, "mic", file);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].file.short_name, "(   1  -1   2)");
  EXPECT_EQ(c.pat[0].x, (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(c.pat[0].y, (std::vector<float>{200, 400, 600, 800, 1000}));
  EXPECT_EQ(c.x_legend, "Temperature (K)");
  EXPECT_EQ(c.y_legend, "size (\xc3\x85)");
  lecture_seq_list(c, "mic", file);
  EXPECT_EQ(c.pat[0].y, (std::vector<float>{10, 20, 30, 40, 50}));
  EXPECT_EQ(c.y_legend, "strain (%% x10000)");
  const auto before = c.pat[0].y;
  lecture_seq_list(c, "mic", file);
  EXPECT_EQ(c.pat[0].y, before) << "Cancel keeps the plot";
}

TEST_F(SeqMic, OneFileAndDamagedLists) {
  rwkit::set_dialog_answers({{.values = {{1, "1"}}, .press = 6}});
  Cardomex c = run();
  lecture_seq_list(c, "mic", write("one_1_seq.mic", series(1)));
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].x, (std::vector<float>{1}));
  EXPECT_EQ(c.x_legend, "File order");
  // Damaged lists: nothing plotted, the file and line named on standard error.
  const std::string full = series(3);
  const std::pair<std::string, std::string> bad[] = {
      {full.substr(0, full.rfind("#  PCR")), "the reflections of data file 3 of 3 are missing"},
      {"# x\n# Number of data files: 0\n", ""},
      {"# x\n", "line 2: \"Number of data files:\" expected"},
      {"# x\n# Number of data files: 1\n" + std::string(header) + "\n 0.25 0.1\n", "line 4: a reflection line"}};
  for (const auto& [text, why] : bad) {
    Cardomex d = run();
    testing::internal::CaptureStderr();
    lecture_seq_list(d, "mic", write("bad_1_seq.mic", text));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.nb_patterns, 0) << text;
    EXPECT_NE(err.find(why.empty() ? "Number of data files = 0 !" : why), std::string::npos) << err;
  }
}
