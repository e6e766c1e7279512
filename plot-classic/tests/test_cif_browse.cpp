// cardomex's powder-profile CIF files of several diffractograms, stepped
// through with the previous/next profile buttons after Open Rietveld/profile
// file or the command line, their time-of-flight switch to d and back, and
// the animation of single-crystal scans with its stop button.
//
// The CIF files are the main program's own: zdvk refines the bundled
// brucite example three ways and the two nickel time-of-flight banks, and
// the blocks it writes are put in one file behind a list of diffractograms.
// Every block is compared with gemmi's CIF reader and with xylib (xyconv).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>

#include "kits/rwkit/line_view.h"
#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/engine/guides.h"
#include "plot-classic/readers/cif_profile.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/tests/session_fixture.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

const fs::path source = fs::path(TELK_SOURCE_DIR);

std::string text_of(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& t) {
  std::vector<std::string> v;
  std::istringstream in(t);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

const fs::path fixtures = [] {
  const fs::path d = fs::temp_directory_path() / ("cardomex_cif_browse_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}();
struct Remove_Fixtures {
  ~Remove_Fixtures() {
    std::error_code ec;
    fs::remove_all(fixtures, ec);
  }
} remove_fixtures;

// The main program's powder CIF of a control file: its Rpa switch set to -1
// (CIF output), run in a folder of its own with the example's data files.
std::string zdvk_profile_cif(const fs::path& pcr, const std::string& code, const std::vector<fs::path>& data,
                             const std::string& cif, const std::string& folder) {
  const fs::path d = fixtures / folder;
  fs::create_directories(d);
  for (const auto& f : data) fs::copy_file(f, d / f.filename(), fs::copy_options::overwrite_existing);
  auto lines = lines_of(text_of(pcr));
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] != '!' || lines[i].find(" Rpa ") == std::string::npos) continue;
    std::istringstream names(lines[i].substr(1)), values(lines[i + 1]);
    std::vector<std::string> n, v;
    for (std::string w; names >> w;) n.push_back(w);
    for (std::string w; values >> w;) v.push_back(w);
    std::string row;
    for (std::size_t k = 0; k < v.size(); ++k) {
      const std::string w = k < n.size() && n[k] == "Rpa" ? "-1" : v[k];
      row += std::string(4 - std::min<std::size_t>(4, w.size()), ' ') + w;
    }
    lines[i + 1] = row;
    break;
  }
  std::ofstream out(d / (code + ".pcr"));
  for (const auto& l : lines) out << l << "\n";
  out.close();
  const fs::path here = fs::current_path();
  fs::current_path(d);
  // An .xy data file is named: the data-file search does not try that extension.
  std::vector<std::string> argv{ZDVK_PATH, code};
  if (!data.empty() && data.front().extension() == ".xy") argv.push_back(data.front().filename().string());
  const auto r = platform::run_program(argv, (d / "zdvk.out").string(), "/dev/null");
  fs::current_path(here);
  EXPECT_TRUE(r.ok && r.exit_status == 0) << r.error << text_of(d / "zdvk.out");
  return text_of(d / cif);
}

// Blocks behind a first block that lists them, each named and titled name_k.
std::string listed(const std::vector<std::string>& blocks, const std::vector<std::string>& names) {
  std::string t = "data_series\n_pd_block_id series_of_diffractograms\nloop_\n_pd_block_diffractogram_id\n";
  for (const auto& n : names) t += n + "\n";
  return t + "\n" + [&] {
    std::string all;
    for (const auto& b : blocks) all += b;
    return all;
  }();
}

// brucite.xy refined three ways (its own, pseudo-Voigt mixing, anisotropic size).
const fs::path& brucite_series() {
  static const fs::path cif = [] {
    const fs::path ex = source / "examples" / "brucite";
    std::vector<std::string> blocks, names;
    int k = 0;
    for (const char* pcr : {"brucite.pcr", "brucite_pm.pcr", "brucite_aniso_size.pcr"}) {
      std::string b = zdvk_profile_cif(ex / pcr, "brucite", {ex / "brucite.xy", ex / "brucite.irf"}, "brucite_prof.cif",
                                       "run" + std::to_string(++k));
      const std::string name = "brucite_" + std::to_string(k);
      replace_all(b, "data_brucite\n", "data_" + name + "\n");
      replace_all(b, "_pd_block_id    brucite\n", "_pd_block_id    " + name + "\n");
      blocks.push_back(b), names.push_back(name);
    }
    const fs::path p = fixtures / "brucite_series.cif";
    std::ofstream(p) << listed(blocks, names);
    return p;
  }();
  return cif;
}

// The two nickel banks, each with the times of flight of its profile file
// as a column before the d-spacings the main program writes.
const fs::path& nickel_series() {
  static const fs::path cif = [] {
    const fs::path ex = source / "examples" / "nickel_tof";
    const std::string both = zdvk_profile_cif(ex / "nickel_tof.pcr", "nickel_tof", {ex / "nickel_2banks.dat"},
                                              "nickel_2banks_prof.cif", "tof");
    const auto second = both.find("\n \n#=", both.find("data_nickel_2banks"));
    std::vector<std::string> blocks = {both.substr(0, second), both.substr(second)}, names;
    for (int k = 1; k <= 2; ++k) {
      std::vector<std::string> tof;
      const auto prf = lines_of(text_of(fixtures / "tof" / ("nickel_tof_" + std::to_string(k) + ".prf")));
      for (std::size_t i = 4; i < prf.size(); ++i) {  // after the head lines, the points
        std::istringstream in(prf[i]);
        std::string t;
        if (!(in >> t) || t.find('.') == std::string::npos) break;
        tof.push_back(t);
      }
      std::string& b = blocks[static_cast<std::size_t>(k - 1)];
      const std::string name = "nickel_bank" + std::to_string(k);
      replace_all(b, "_pd_block_id    nickel_2banks\n", "_pd_block_id    " + name + "\n");
      auto rows = lines_of(b);
      std::string out;
      bool in_profile = false;
      for (auto& l : rows) {
        if (l == "_pd_proc_point_id") {
          in_profile = true;
          l += "\n_pd_meas_time_of_flight";
        } else if (in_profile && l.rfind("_pd_proc_number_of_points", 0) == 0) {
          in_profile = false;
        } else if (in_profile && !l.empty() && l[0] == ' ' && l.find_first_not_of(' ') != std::string::npos) {
          std::istringstream in(l);
          int id = 0;
          if (in >> id && id >= 1 && id <= static_cast<int>(tof.size()))
            l = l.substr(0, 6) + " " + tof[static_cast<std::size_t>(id - 1)] + l.substr(6);
        }
        out += l + "\n";
      }
      b = out;
      names.push_back(name);
    }
    const fs::path p = fixtures / "nickel_series.cif";
    std::ofstream(p) << listed(blocks, names);
    return p;
  }();
  return cif;
}

// ---- Independent readings

struct Reference_Block {
  std::string title;
  std::vector<double> x, yobs, ycalc, d;
  std::vector<double> marks;  // 2theta from the wavelength and d (numpy), or d for time of flight
};

// gemmi's CIF reader: the profile rows without a "." and the reflections.
std::vector<Reference_Block> gemmi_blocks(const fs::path& cif) {
  const fs::path script = fixtures / "gemmi_blocks.py";
  std::ofstream(script) << R"(import sys, gemmi, numpy as np
doc = gemmi.cif.read(sys.argv[1])
for b in doc:
    prof = b.find(['_pd_proc_intensity_total', '_pd_calc_intensity_total', '?_pd_proc_2theta_corrected',
                   '?_pd_meas_time_of_flight', '?_pd_proc_d_spacing'])
    if len(prof) == 0:
        continue
    print('B', b.find_value('_pd_block_id'))
    for r in prof:
        if '.' in (r[0], r[1]):
            continue
        x = r[2] if r.has(2) else (r[3] if r.has(3) else r[4])
        d = r[4] if r.has(4) else '0'
        print('P', *(gemmi.cif.as_number(v) for v in (x, r[0], r[1], d)))
    lam = b.find_value('_diffrn_radiation_wavelength')
    d = np.array([gemmi.cif.as_number(v) for v in b.find_values('_refln_d_spacing')])
    marks = d if lam is None else np.degrees(2 * np.arcsin(np.minimum(1.0, gemmi.cif.as_number(lam) / (2 * d))))
    print('R', *marks)
)";
  const fs::path out = fixtures / (cif.stem().string() + "_gemmi.txt");
  const auto r = platform::run_program({"/usr/bin/python3", script.string(), cif.string()}, out.string(), "/dev/null");
  EXPECT_TRUE(r.ok && r.exit_status == 0) << r.error;
  std::vector<Reference_Block> v;
  for (const auto& l : lines_of(text_of(out))) {
    std::istringstream in(l.substr(std::min<std::size_t>(2, l.size())));
    if (l.rfind("B ", 0) == 0) {
      v.emplace_back();
      v.back().title = l.substr(2);
    } else if (l.rfind("P ", 0) == 0 && !v.empty()) {
      double a, b, c, d;
      in >> a >> b >> c >> d;
      v.back().x.push_back(a), v.back().yobs.push_back(b), v.back().ycalc.push_back(c), v.back().d.push_back(d);
    } else if (l.rfind("R", 0) == 0 && !v.empty()) {
      for (double m; in >> m;) v.back().marks.push_back(m);
    }
  }
  return v;
}

// xylib's powder-CIF reader (xyconv): x and the observed intensities of each block.
std::vector<std::pair<std::vector<double>, std::vector<double>>> xylib_blocks(const fs::path& cif) {
  const fs::path out = fixtures / (cif.stem().string() + "_xylib.txt");
  const auto r = platform::run_program({"xyconv", "-s", "-t", "pdcif", cif.string(), out.string()}, "/dev/null",
                                       "/dev/null");
  EXPECT_TRUE(r.ok && r.exit_status == 0);
  std::vector<std::pair<std::vector<double>, std::vector<double>>> v;
  int cx = -1, cy = -1;
  for (const auto& l : lines_of(text_of(out))) {
    if (l.rfind("### block", 0) == 0) {
      v.emplace_back();
      cx = cy = -1;
    } else if (l.rfind("# ", 0) == 0 && !v.empty()) {
      std::istringstream in(l.substr(2));
      int k = 0;
      for (std::string name; std::getline(in, name, '\t'); ++k) {
        if (name == "proc_2theta_corrected" || name == "meas_time_of_flight") cx = k;
        if (name == "proc_intensity_total") cy = k;
      }
    } else if (!v.empty() && cx >= 0 && cy >= 0 && !l.empty()) {
      std::istringstream in(l);
      std::vector<double> row;
      for (std::string w; std::getline(in, w, '\t');) row.push_back(std::strtod(w.c_str(), nullptr));
      if (static_cast<int>(row.size()) > std::max(cx, cy)) v.back().first.push_back(row[cx]), v.back().second.push_back(row[cy]);
    }
  }
  return v;
}

// The plotted patterns against a reference block: every point, the marks.
void expect_block(const Cardomex& c, const Reference_Block& ref, bool marks_shown = true) {
  EXPECT_EQ(c.title, ref.title);
  ASSERT_EQ(c.pat[0].nombre_de_points, static_cast<int>(ref.x.size())) << ref.title;
  int bad = 0;
  for (int i = 0; i < c.pat[0].nombre_de_points; ++i) {
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); };
    if (!near(c.pat[0].X[i], ref.x[i]) || !near(c.pat[0].Y[i], ref.yobs[i]) || !near(c.pat[1].Y[i], ref.ycalc[i]) ||
        c.pat[1].X[i] != c.pat[0].X[i])
      ++bad;
  }
  EXPECT_EQ(bad, 0) << ref.title;
  if (!marks_shown) {
    EXPECT_EQ(c.pat[3].nombre_de_points, 0);
    return;
  }
  ASSERT_EQ(c.pat[3].nombre_de_points, static_cast<int>(ref.marks.size())) << ref.title;
  double worst = 0;
  for (int j = 0; j < c.pat[3].nombre_de_points; ++j) worst = std::max(worst, std::fabs(c.pat[3].X[j] - ref.marks[j]));
  EXPECT_LT(worst, 2e-4) << ref.title;
  EXPECT_EQ(static_cast<int>(c.refl_labels.size()), c.pat[3].nombre_de_points);
}

class CifBrowse : public cardomex_tests::Session_Folder {
 protected:
  void SetUp() override { open_folder("cardomex_cif_browse_"); }
  static void read(Cardomex& c, const fs::path& file) {
    c.current_file = file.string();
    c.current_format = 105;
    lecture_rietveld_file(c);
  }
};

// ---- A series of diffractograms

TEST_F(CifBrowse, ReferencesAgreeOnTheFixture) {
  const auto g = gemmi_blocks(brucite_series());
  const auto x = xylib_blocks(brucite_series());
  ASSERT_EQ(g.size(), 3u);
  ASSERT_EQ(x.size(), 3u) << "the block of the list holds no pattern";
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(x[k].first.size(), g[k].x.size());
    EXPECT_EQ(g[k].title, "brucite_" + std::to_string(k + 1));
    EXPECT_GT(g[k].x.size(), 7000u);
    EXPECT_GT(g[k].marks.size(), 20u);
    for (std::size_t i = 0; i < g[k].x.size(); i += 97) {
      EXPECT_NEAR(x[k].first[i], g[k].x[i], 1e-6);
      EXPECT_NEAR(x[k].second[i], g[k].yobs[i], 1e-6);
    }
  }
  // The three refinements differ: the blocks can be told apart by their Ycalc.
  EXPECT_NE(g[0].ycalc, g[1].ycalc);
  EXPECT_NE(g[1].ycalc, g[2].ycalc);
}

TEST_F(CifBrowse, OpenedFromTheMenuAndSteppedThroughEveryBlockAndBack) {
  const auto ref = gemmi_blocks(brucite_series());
  ASSERT_EQ(ref.size(), 3u);
  fs::copy_file(brucite_series(), dir / "series.cif");
  Cardomex c = run();
  rw_main(c, false);
  // Open Rietveld/profile file: the format dialog (105 is its item 8), the selector.
  script("field 8 0 1\nbutton 10 0\nselector " + (dir / "series.cif").string() + "\n");
  rw_control(c, 103);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.cif_profile_plot);
  EXPECT_TRUE(c.prf_series_numbered);
  EXPECT_EQ(c.prf_series_last, 3);
  EXPECT_EQ(c.prf_series_index, 1);
  EXPECT_EQ(c.cif_block_index, 1);
  EXPECT_EQ(rwkit::toolbar_item_state(2015), rwkit::ToolEnabled);
  EXPECT_EQ(rwkit::toolbar_item_state(2016), rwkit::ToolEnabled);
  expect_block(c, ref[0]);
  const std::vector<int> steps = {2016, 2016, 2016, 2015, 2015, 2015};
  const std::vector<int> shown = {2, 3, 3, 2, 1, 1};
  for (std::size_t s = 0; s < steps.size(); ++s) {
    const std::size_t logged = log().size();
    rw_control(c, steps[s]);
    const int k = shown[s];
    EXPECT_EQ(c.prf_series_index, k) << "step " << s;
    EXPECT_EQ(c.cif_block_index, k) << "step " << s;
    expect_block(c, ref[static_cast<std::size_t>(k - 1)]);
    const bool moved = s == 0 || shown[s] != shown[s - 1];
    EXPECT_EQ(log().size() > logged, moved) << "no log line at either end of the series, step " << s;
  }
  const std::string l = log();
  EXPECT_NE(l.find("> Load next PRF file"), std::string::npos);
  EXPECT_NE(l.find("> Load previous PRF file"), std::string::npos);
  EXPECT_NE(l.find("series.cif"), std::string::npos);
  // Reload PRF file: the file counted and read again from its first block, the buttons kept.
  rw_control(c, 2016);
  rw_control(c, 703);
  EXPECT_EQ(c.prf_series_index, 1);
  expect_block(c, ref[0]);
  EXPECT_EQ(rwkit::toolbar_item_state(2016), rwkit::ToolEnabled);
  rw_control(c, 2016);
  expect_block(c, ref[1]);
  rwkit::destroy_window(c.main_window);
}

TEST_F(CifBrowse, TheNextBlockInTheIntensityScaleShown) {
  const auto ref = gemmi_blocks(brucite_series());
  Cardomex c = run();
  read(c, brucite_series());
  ASSERT_TRUE(c.data_read_ok);
  rw_control(c, 304);  // square root
  ASSERT_TRUE(c.y_scale_sqrt);
  rw_control(c, 2016);
  ASSERT_EQ(c.pat[0].nombre_de_points, static_cast<int>(ref[1].yobs.size()));
  for (int i = 0; i < c.pat[0].nombre_de_points; i += 101) EXPECT_NEAR(c.pat[0].Y[i], std::sqrt(ref[1].yobs[i]), 1e-3);
  rw_control(c, 302);  // linear
  expect_block(c, ref[1]);
}

// The program on the command line: the buttons come with its window, the
// steps of its script walk the series.
TEST_F(CifBrowse, CommandLineRunOfTheProgram) {
  fs::copy_file(brucite_series(), dir / "series.cif");
  std::ofstream(dir / "run.script") << "menu 2016\nmenu 2016\nsnapshot 0 " << (dir / "third.png").string()
                                    << "\nmenu 2015\nmenu 2015\nmenu 2015\nclose 0\nbox 1 Do you really want to quit\n";
  setenv("CARDOMEX_SCRIPT", (dir / "run.script").c_str(), 1);
  setenv("CARDOMEX", dir.c_str(), 1);
  const auto r = platform::run_program({CARDOMEX_PATH, "series.cif"}, (dir / "out.txt").string(), "/dev/null");
  unsetenv("CARDOMEX_SCRIPT");
  unsetenv("CARDOMEX");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.exit_status, 0) << text_of(dir / "out.txt");
  const std::string l = log();
  std::size_t next = 0, previous = 0;
  for (std::size_t at = l.find("> Load next PRF file"); at != std::string::npos; at = l.find("> Load next PRF file", at + 1)) ++next;
  for (std::size_t at = l.find("> Load previous PRF file"); at != std::string::npos;
       at = l.find("> Load previous PRF file", at + 1))
    ++previous;
  EXPECT_EQ(next, 2u) << l;
  EXPECT_EQ(previous, 2u) << "the third previous meets the first block: nothing at all\n" << l;
  EXPECT_TRUE(fs::exists(dir / "third.png"));
  // A keyword command file reading it and plotting: the same buttons.
  fs::remove(dir / "cardomex.log");
  std::ofstream(dir / "plot.cmd") << "FILE series.cif 105\nPLOT\n";
  std::ofstream(dir / "run.script") << "menu 2016\nmenu 2016\nmenu 2016\nclose 0\nbox 1 Do you really want to quit\n";
  setenv("CARDOMEX_SCRIPT", (dir / "run.script").c_str(), 1);
  setenv("CARDOMEX", dir.c_str(), 1);
  const auto k = platform::run_program({CARDOMEX_PATH, "plot.cmd"}, (dir / "out.txt").string(), "/dev/null");
  unsetenv("CARDOMEX_SCRIPT");
  unsetenv("CARDOMEX");
  ASSERT_TRUE(k.ok) << k.error;
  EXPECT_EQ(k.exit_status, 0) << text_of(dir / "out.txt");
  const std::string kl = log();
  next = 0;
  for (std::size_t at = kl.find("> Load next PRF file"); at != std::string::npos; at = kl.find("> Load next PRF file", at + 1)) ++next;
  EXPECT_EQ(next, 2u) << "three blocks: two steps\n" << kl;
}

// Another profile file read after a CIF series (keyword FILE twice): no CIF blocks any more.
TEST_F(CifBrowse, AProfileFileAfterTheSeries) {
  Cardomex c = run();
  read(c, brucite_series());
  ASSERT_TRUE(c.prf_series_numbered);
  const fs::path prf = fixtures / "run1" / "brucite.prf";
  ASSERT_TRUE(fs::exists(prf));
  c.current_file = prf.string();
  bool unknown = false;
  lecture_fichier_cmd(c, 101, unknown);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FALSE(c.cif_profile_plot);
  EXPECT_FALSE(c.prf_series_numbered);
  const int n = c.pat[0].nombre_de_points;
  rw_control(c, 2016);
  EXPECT_EQ(c.pat[0].nombre_de_points, n);
  EXPECT_EQ(c.pat[0].file.format_number, 101);
}

TEST_F(CifBrowse, OneListedDiffractogramIsAPlainFile) {
  const auto ref = gemmi_blocks(brucite_series());
  std::string t = text_of(brucite_series());
  // One name in the list; then the name with its value on its own line.
  const auto a = t.find("brucite_1\nbrucite_2\nbrucite_3\n");
  ASSERT_NE(a, std::string::npos);
  for (const std::string& list : {std::string("brucite_1\n"), std::string()}) {
    std::string u = t;
    u.replace(a, 30, list);
    if (list.empty()) replace_all(u, "loop_\n_pd_block_diffractogram_id\n", "_pd_block_diffractogram_id brucite_1\n");
    std::ofstream(dir / "one.cif") << u;
    Cardomex c = run();
    read(c, dir / "one.cif");
    ASSERT_TRUE(c.data_read_ok);
    EXPECT_FALSE(c.prf_series_numbered);
    EXPECT_EQ(c.prf_series_last, 1);
    expect_block(c, ref[0]);
    rw_control(c, 2016);  // no series: the folder's profile files, none here
    expect_block(c, ref[0]);
  }
}

// A damaged block is named with its line and counts as visited: the plot
// stays on the block shown, the next button goes on past it.
TEST_F(CifBrowse, ADamagedBlockIsNamedAndSteppedOver) {
  const auto ref = gemmi_blocks(brucite_series());
  std::string t = text_of(brucite_series());
  const auto second = t.find("data_brucite_2");
  const auto row = t.find("\n   100   ", second);
  ASSERT_NE(row, std::string::npos);
  t.replace(row + 10, 7, "x.5.3.1");
  std::ofstream(dir / "bad.cif") << t;
  const auto line = std::count(t.begin(), t.begin() + static_cast<long>(row) + 1, '\n') + 1;
  Cardomex c = run();
  read(c, dir / "bad.cif");
  ASSERT_TRUE(c.data_read_ok);
  const std::string box = "box 1 Error reading X, Yobs and Ycalc data in CIF file (bad.cif, line " + std::to_string(line) + ")\n";
  script(box);
  rw_control(c, 2016);
  done();
  EXPECT_EQ(c.prf_series_index, 2);
  expect_block(c, ref[0]);
  rw_control(c, 2016);
  EXPECT_EQ(c.prf_series_index, 3);
  expect_block(c, ref[2]);
  script(box);  // back: read again from the list, block 2 named again
  rw_control(c, 2015);
  done();
  EXPECT_EQ(c.prf_series_index, 2);
  expect_block(c, ref[2]);
  rw_control(c, 2015);
  expect_block(c, ref[0]);
}

TEST_F(CifBrowse, FaultsOfAPowderCif) {
  struct Case {
    const char* what;
    std::string text;
    std::string box;
  };
  const std::string head = "data_x\n_pd_block_id test\n_diffrn_radiation_wavelength 1.5406\n";
  const std::string profile = "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n"
                              "10.0 100(10) 90\n10.1 . 91\n10.2 1234.5(12) 92\n10.3 120 93\n\n";
  const std::string refl = "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_d_spacing\n1 0 0 1.0\n"
                           "1 1 1 0.5\n\n";
  const std::vector<Case> cases = {
      {"no block id", "data_x\n" + profile, "'_pd_block_id' not detected"},
      {"no wavelength", "data_x\n_pd_block_id test\n" + profile + refl, "Wavelength is missing in the CIF file."},
      {"a column missing", head + "loop_\n_pd_proc_2theta_corrected\n_pd_calc_intensity_total\n10 1\n11 2\n",
       "a column is missing"},
      {"a bad reflection row", head + profile + "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n"
                                                "_refln_d_spacing\n1 0 0 one\n",
       "Error reading reflections in CIF file (f.cif, line 18)"},
  };
  for (const auto& k : cases) {
    std::ofstream(dir / "f.cif") << k.text;
    Cardomex c = run();
    script("box 1 " + k.box + "\nbox 1 Problem reading the data file: erroneous format ?\n");
    read(c, dir / "f.cif");
    done();
    EXPECT_FALSE(c.data_read_ok) << k.what;
    EXPECT_EQ(c.nb_patterns, 0) << k.what;
  }
  // Without a reflection loop: three patterns, no empty reflection pattern.
  {
    std::ofstream(dir / "f.cif") << head + profile;
    Cardomex n = run();
    read(n, dir / "f.cif");
    ASSERT_TRUE(n.data_read_ok);
    EXPECT_EQ(n.nb_patterns, 3);
    EXPECT_EQ(n.pat[0].nombre_de_points, 3);
    // the difference follows the band of the range shown
    n.pat[0].Y[1] = 5000.0f;
    position_y3y4(n);
    EXPECT_FLOAT_EQ(n.pat[2].Y[1], n.pat[0].Y[1] - n.pat[1].Y[1] - n.difference_offset);
  }
  // The good file: the "." row skipped, the uncertainty dropped, the marks by Bragg's law.
  std::ofstream(dir / "f.cif") << head + profile + refl;
  Cardomex c = run();
  read(c, dir / "f.cif");
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.pat[0].nombre_de_points, 3);
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 1234.5f);
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 10.2f);
  ASSERT_EQ(c.pat[3].nombre_de_points, 2);
  EXPECT_NEAR(c.pat[3].X[0], 100.76, 0.01);
  EXPECT_FLOAT_EQ(c.pat[3].X[1], 180.0f);
  EXPECT_EQ(c.title, "test");
  EXPECT_EQ(c.refl_labels[0], "(   1   0   0)");
  // Two columns of one role: the later one serves (observed, then processed counts).
  std::ofstream(dir / "h.cif") << head + "loop_\n_pd_proc_2theta_corrected\n_pd_meas_intensity_total\n"
                                         "_pd_proc_intensity_total\n_pd_calc_intensity_total\n"
                                         "10.0 100 200 90\n10.1 101 201 91\n\n" + refl;
  Cardomex two = run();
  read(two, dir / "h.cif");
  ASSERT_TRUE(two.data_read_ok);
  ASSERT_EQ(two.pat[0].nombre_de_points, 2);
  EXPECT_FLOAT_EQ(two.pat[0].Y[0], 200.0f);
  EXPECT_FLOAT_EQ(two.pat[0].Y[1], 201.0f);
  // A CIF without a wavelength after one that gave it takes the wavelength known.
  std::ofstream(dir / "g.cif") << "data_x\n_pd_block_id test\n" + profile + refl;
  read(c, dir / "g.cif");
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.pat[3].nombre_de_points, 2);
  EXPECT_NEAR(c.pat[3].X[0], 100.76, 0.01);
}

// The x legend follows the file's abscissa over legends the user fixed; the
// y legend the user fixed stays.
TEST_F(CifBrowse, FixedLegendsTakeTheAbscissaOfTheFile) {
  const std::string profile = "data_x\n_pd_block_id test\n_diffrn_radiation_wavelength 1.5406\nloop_\n"
                              "_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n"
                              "10.0 100 90\n10.1 110 91\n10.2 120 92\n\n";
  std::ofstream(dir / "f.cif") << profile;
  Cardomex c = run();
  c.legends_changed = true;
  c.x_legend = "my x", c.y_legend = "my y";
  read(c, dir / "f.cif");
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.x_legend, "2 Theta (deg.)");
  EXPECT_EQ(c.y_legend, "my y");
  std::string tof = profile;
  replace_all(tof, "_pd_proc_2theta_corrected", "_pd_meas_time_of_flight");
  replace_all(tof, "10.", "1000.");
  std::ofstream(dir / "t.cif") << tof;
  c.x_legend = "my x";
  read(c, dir / "t.cif");
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.x_legend, "t.o.f. (microsec.)");
  EXPECT_EQ(c.y_legend, "my y");
}

// ---- Time of flight

TEST_F(CifBrowse, TimeOfFlightToDSpacingAndBack) {
  const auto ref = gemmi_blocks(nickel_series());
  ASSERT_EQ(ref.size(), 2u);
  const auto xy = xylib_blocks(nickel_series());
  ASSERT_EQ(xy.size(), 2u);
  Cardomex c = run();
  read(c, nickel_series());
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.x_is_tof);
  EXPECT_EQ(c.x_legend, "t.o.f. (microsec.)");
  EXPECT_EQ(c.prf_series_last, 2);
  expect_block(c, ref[0], false);  // the reflections (d-spacings) hidden against times of flight
  EXPECT_EQ(c.nb_patterns, 3);
  ASSERT_EQ(xy[0].first.size(), ref[0].x.size());
  for (std::size_t i = 0; i < xy[0].first.size(); i += 53) EXPECT_NEAR(c.pat[0].X[i], xy[0].first[i], 1e-3);
  const std::vector<float> tof = c.pat[0].X;
  rw_control(c, 504);  // to d
  EXPECT_EQ(c.x_space, 3);
  EXPECT_EQ(c.x_legend, "d (\u00c5)");
  Reference_Block in_d = ref[0];
  in_d.x = in_d.d;
  expect_block(c, in_d);  // with the reflections at their d
  EXPECT_EQ(c.nb_patterns, 4);
  EXPECT_EQ(c.pat[3].file.short_name, "Bragg_position");
  rw_control(c, 502);  // back to the times of flight, exactly
  EXPECT_EQ(c.x_space, 1);
  EXPECT_EQ(c.pat[0].X, tof);
  EXPECT_EQ(c.pat[2].X, tof);
  EXPECT_EQ(c.pat[3].nombre_de_points, 0);
  EXPECT_EQ(c.nb_patterns, 3);
  rw_control(c, 503);  // Q through d
  EXPECT_EQ(c.x_space, 2);
  for (int i = 0; i < c.pat[0].nombre_de_points; i += 211) EXPECT_NEAR(c.pat[0].X[i], 2 * M_PI / ref[0].d[i], 1e-4);
  rw_control(c, 502);
  EXPECT_EQ(c.pat[0].X, tof);
  rw_control(c, 2016);  // the second bank, in time of flight
  EXPECT_EQ(c.x_space, 1);
  expect_block(c, ref[1], false);
  rw_control(c, 504);
  in_d = ref[1];
  in_d.x = in_d.d;
  expect_block(c, in_d);
}

// The main program's own file has the d column alone: plotted in d with its reflections.
TEST_F(CifBrowse, TheMainProgramsTimeOfFlightFileIsPlottedInD) {
  nickel_series();
  Cardomex c = run();
  read(c, fixtures / "tof" / "nickel_2banks_prof.cif");
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.x_space, 3);
  EXPECT_EQ(c.x_legend, "d (\u00c5)");
  EXPECT_EQ(c.pat[3].nombre_de_points, 46);  // nickel between d 0.351 (Thmin / Dtt1 less 0.05) and Thmax
  EXPECT_FALSE(c.prf_series_numbered) << "the file lists no diffractograms";
  script("box 1 gives no d-spacing\n");
  rw_control(c, 502);  // no times of flight to go to
  done();
  EXPECT_EQ(c.x_space, 3);
}

// ---- Text marked in the guide and settings windows

// A left-button drag over the first two lines of the window titled `title`:
// the text marked, as it reached the clipboard.
std::string drag_in(const std::string& title, bool exact = false) {
  rwkit::detail::LineView* edit = nullptr;
  for (QWidget* tw : QApplication::topLevelWidgets())
    if (tw->isVisible() && (exact ? tw->windowTitle().toStdString() == title : tw->windowTitle().toStdString().rfind(title, 0) == 0))
      edit = tw->findChild<rwkit::detail::LineView*>();
  if (!edit) return "no window " + title;
  rwkit::process_events();
  QGuiApplication::clipboard()->clear();
  const QRect first = edit->line_rect(0);
  const QPoint a(2, first.center().y()), b(40, first.center().y() + edit->fontMetrics().lineSpacing());
  QTest::mousePress(edit->viewport(), Qt::LeftButton, {}, a);
  QTest::mouseMove(edit->viewport(), b);
  QTest::mouseRelease(edit->viewport(), Qt::LeftButton, {}, b);
  return QGuiApplication::clipboard()->text().toStdString();
}

TEST_F(CifBrowse, GuideAndSettingsWindowsCopyTheMarkedText) {
  fs::create_directories(dir / "docs");
  std::ofstream(dir / "docs" / "cardomex.ins") << "INTRO\nzooming on the plot\nwith the mouse\nEND\n";
  setenv("CARDOMEX", dir.c_str(), 1);
  Cardomex c = run();
  cardomex_ins_text(c, "INTRO", "END", 5, 3);
  const std::string guide = drag_in("Cardomex.ins: ");
  EXPECT_EQ(guide.rfind("INTRO\nz", 0), 0u) << guide;
  cardomex_set(c);
  const std::string settings = drag_in("Cardomex.set: ");
  EXPECT_EQ(settings.rfind("[OPTIONS]\nw", 0), 0u) << settings;
  // the file information window too
  std::ofstream(dir / "two.xy") << "10 5\n11 6\n";
  c.current_file = (dir / "two.xy").string(), c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  rw_control(c, 116);
  const std::string info = drag_in("Constant wavelength data: ");
  EXPECT_EQ(info.rfind("      File_name", 0), 0u) << info;
  unsetenv("CARDOMEX");
}

// The space-group report of the control file copies what is marked.
TEST_F(CifBrowse, SpaceGroupReportCopiesTheMarkedText) {
  Cardomex c = run();
  c.gen_spg_number = 14, c.gen_spg_symbol = "P 21/c";
  rw_control(c, 1004);
  const std::string marked = drag_in("PCR space group infos: ");
  EXPECT_FALSE(marked.empty());
  EXPECT_EQ(marked.rfind("no window", 0), std::string::npos) << marked;
}

// The window of a generated reflection list.
TEST_F(CifBrowse, HklListWindowCopiesTheMarkedText) {
  Cardomex c = run();
  std::vector<std::pair<int, std::string>> v = {{2, "t"}, {16, "1.5406"}, {18, "0"}, {20, "0"}, {22, "225"}};
  for (int i = 0; i < 6; ++i) v.emplace_back(4 + 2 * i, i < 3 ? "4" : "90");
  rwkit::set_dialog_answers({{v, rwkit::DialogAnswer::End::Press, 23}});
  rw_control(c, 1006);
  rwkit::end_dialog_answers();
  const std::string list = drag_in("HKL list: ");
  EXPECT_EQ(list.rfind(" HKL list generation:\n", 0), 0u) << list;
}

// The report of a linear fit copies what is marked.
TEST_F(CifBrowse, LinearFitReportCopiesTheMarkedText) {
  std::ofstream(dir / "line.xy") << "1 3\n2 5\n3 7\n4 9\n";
  Cardomex c = run();
  c.current_file = (dir / "line.xy").string(), c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  rwkit::set_dialog_answers({{{}, rwkit::DialogAnswer::End::Press, 1}});  // all points
  rw_control(c, 626);
  rwkit::end_dialog_answers();
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  const std::string marked = drag_in(" ", true);
  EXPECT_NE(marked.find("\n Mic"), std::string::npos) << marked;
}

// The two windows of a constant-wavelength fit copy what is marked.
TEST_F(CifBrowse, FitWindowsCopyTheMarkedText) {
  {
    std::ofstream f(dir / "one.xy");
    for (int i = 0; i <= 150; ++i) {  // a pseudo-Voigt, FWHM 0.25, eta 0.4
      const double x = 28.5 + 0.02 * i, u = 4 * std::pow((x - 30) / 0.25, 2);
      f << x << ' ' << 100 + 900 * (0.4 / (1 + u) + 0.6 * std::exp(-std::log(2.0) * u)) + 8 * std::sin(1.7 * i) << '\n';
    }
  }
  Cardomex c = run();
  c.current_file = (dir / "one.xy").string(), c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  script("box 1 Convergence Reached\n");
  rw_control(c, 616);
  for (const std::string title : {"L.S. refinement of CWL data: ", "Constant wavelength data profile refinement:"}) {
    const std::string marked = drag_in(title);
    EXPECT_FALSE(marked.empty()) << title;
    EXPECT_EQ(marked.rfind("no window", 0), std::string::npos) << marked;
  }
}

// The windows of a time-of-flight fit and the resolution report copy what
// is marked.
TEST_F(CifBrowse, TofFitAndResolutionWindowsCopyTheMarkedText) {
  {
    std::ofstream f(dir / "tof.xy");
    for (int i = 0; i <= 875; ++i) {
      const double x = 12500 + 4.0 * i;
      f << x << ' ' << 30 + 2000 * std::exp(-0.5 * std::pow((x - 15222) / 12, 2)) + 3 * std::sin(1.3 * i) << '\n';
    }
  }
  std::ofstream(dir / "tof.pik") << "One nickel peak\n"
                                    "  12500.0  16000.0   2   1  30  10   0   0   0  50   0   0\n"
                                    "  7480.0\n"
                                    "0.2 0\n0.03 0\n0.0 0\n44.0 0\n2.0 0\n0.0 0\n"
                                    "12500.0 28.0 1\n16000.0 27.0 1\n"
                                    "15222.0 50000.0 0 0 0 0  0 1 0 0 0 0\n";
  std::ofstream(dir / "tof.irf") << "Nickel bank 1\nJOBT TOF\nD2TOF 7480.0\nSIGMA 0.0 44.0 2.0\n"
                                    "GAMMA 0.0 0.0 0.0\nALFBE 0.2 0.03 0.0 0.0\nEND\n";
  Cardomex c = run();
  c.current_file = (dir / "tof.xy").string(), c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  script("selector " + (dir / "tof.pik").string() + "\nbox 1 Convergence Reached\n");
  rw_control(c, 615);
  done();
  // the resolution kind dialog: "IRESO =  5 (TOF data)" (item 6), OK (item 8)
  script("selector " + (dir / "tof.irf").string() + "\nfield 6 0 1\nbutton 8 0\n");
  rw_control(c, 625);
  done();
  for (const std::string title :
       {"L.S. refinement of T.O.F. data:", "Time of flight data profile refinement:", " Instrumental Resolution Function:"}) {
    const std::string marked = drag_in(title, true);
    EXPECT_FALSE(marked.empty()) << title;
    EXPECT_EQ(marked.rfind("no window", 0), std::string::npos) << marked;
  }
}

// The search windows copy what is marked: the peak search shows its peaks
// only (a peak list is current), the background search its points.
TEST_F(CifBrowse, SearchWindowsCopyTheMarkedText) {
  {
    std::ofstream f(dir / "peaks.xy");
    for (int i = 0; i <= 800; ++i) {
      const double x = 20 + 0.025 * i;
      f << x << ' '
        << 100 - x + 2000 * std::exp(-0.5 * std::pow((x - 28) / 0.08, 2)) +
               800 * std::exp(-0.5 * std::pow((x - 34) / 0.08, 2))
        << '\n';
    }
  }
  Cardomex c = run();
  c.current_file = (dir / "peaks.xy").string(), c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  dessin(c);
  auto shown = [](const std::string& title) {
    QWidget* w = nullptr;
    for (QWidget* tw : QApplication::topLevelWidgets())
      if (tw->isVisible() && tw->windowTitle().toStdString().rfind(title, 0) == 0) w = tw;
    return w;
  };
  rwkit::set_dialog_answers({{{}, rwkit::DialogAnswer::End::Enter}});
  rw_control(c, 401);
  rwkit::end_dialog_answers();
  ASSERT_TRUE(shown("Automatic peaks search results:"));
  EXPECT_NE(drag_in("Automatic peaks search results:", true).find("! "), std::string::npos);
  EXPECT_FALSE(shown("Background points:")) << "a peak search shows no background window";
  c.peak_list_on = c.peak_list_auto = false;
  rwkit::set_dialog_answers({{{}, rwkit::DialogAnswer::End::Enter}});
  rw_control(c, 405);
  rwkit::end_dialog_answers();
  ASSERT_TRUE(shown("Background points:"));
  EXPECT_NE(drag_in("Background points:").find("! "), std::string::npos);
}

// ---- The animation of single-crystal scans

// Presses the stop box's button after `ms` milliseconds of the animation.
void press_stop_after(int ms) {
  QTimer::singleShot(ms, [] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text() == "Stop HKLrama" && b->isVisible()) {
        b->click();
        return;
      }
    ADD_FAILURE() << "no Stop HKLrama button on the screen";
  });
}

class Hklrama : public CifBrowse {
 protected:
  // Three scans in one file, from the two of the fixture.
  void scans(Cardomex& c) {
    const std::string all = text_of(source / "plot-classic" / "tests" / "data" / "crystal.scn");
    const auto second = all.find("FILE", all.find("FILE") + 4);
    std::ofstream(dir / "three.scn") << all << all.substr(0, second);
    c.current_file = (dir / "three.scn").string();
    c.current_format = 57;
    lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok);
    ASSERT_EQ(c.nb_patterns, 3);
    c.selected_pattern = 1;
    get_num_file_on_screen_features(c);
  }
};

TEST_F(Hklrama, ForwardUntilTheStopButton) {
  Cardomex c = run();
  rw_main(c, false);
  scans(c);
  press_stop_after(300);
  rw_control(c, 2033);
  EXPECT_EQ(c.selected_pattern, 2) << "one step, then the stop during the wait";
  EXPECT_TRUE(c.pat[1].trace_pattern);
  EXPECT_FALSE(c.pat[0].trace_pattern);
  EXPECT_TRUE(c.hklrama_stop);
  EXPECT_FALSE(rwkit::notice_window_exists(c.hklrama_window));
  EXPECT_EQ(c.hklrama_window, 0);
  // Back one scan.
  press_stop_after(300);
  rw_control(c, 2031);
  EXPECT_EQ(c.selected_pattern, 1);
  EXPECT_EQ(c.hklrama_step, -1);
  rwkit::destroy_window(c.main_window);
}

TEST_F(Hklrama, StopWordHoldsARunningAnimationOnItsScan) {
  Cardomex c = run();
  rw_main(c, false);
  scans(c);
  // 2032 while the animation waits: the step becomes 0; the button then ends it.
  QTimer::singleShot(200, [&c] { rw_control(c, 2032); });
  press_stop_after(1600);
  rw_control(c, 2033);
  EXPECT_EQ(c.hklrama_step, 0);
  EXPECT_EQ(c.selected_pattern, 2) << "the second pass stepped by 0";
  // In a series the last scan is kept while the animation goes on.
  c.selected_pattern = 3;
  get_num_file_on_screen_features(c);
  press_stop_after(1300);
  rw_control(c, 2033);
  EXPECT_EQ(c.selected_pattern, 3);
  rwkit::destroy_window(c.main_window);
}

TEST_F(Hklrama, NumberedScanFilesEndAtTheLast) {
  const std::string all = text_of(source / "plot-classic" / "tests" / "data" / "crystal.scn");
  const auto second = all.find("FILE", all.find("FILE") + 4);
  std::ofstream(dir / "scan.001") << all.substr(0, second);
  std::ofstream(dir / "scan.002") << all.substr(second);
  Cardomex c = run();
  rw_main(c, false);
  c.current_file = (dir / "scan.001").string();
  c.current_format = 57;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  // scan.002, then no scan.003: its second of wait with the stop box, then the end
  bool box_in_last_wait = false;
  QTimer::singleShot(1500, [&c, &box_in_last_wait] { box_in_last_wait = rwkit::notice_window_exists(c.hklrama_window); });
  rw_control(c, 2033);
  EXPECT_TRUE(box_in_last_wait);
  EXPECT_EQ(c.current_file, (dir / "scan.002").string());
  EXPECT_FALSE(c.hklrama_stop);
  EXPECT_FALSE(rwkit::notice_window_exists(c.hklrama_window));
  // Without scans on the screen: the no-data box, no animation.
  reinitialisation(c);
  script("box 1 ! No data on screen!\n");
  rw_control(c, 2033);
  done();
  rwkit::destroy_window(c.main_window);
}

}  // namespace
