// cardomex's plot engine through its commands: the "bragg.hkl" list and the
// reflection marker stepped by the toolbar buttons, the warning when no data
// are plotted, the frame's ticks on the sides drawn and the minor ticks
// beyond the graduations, typed graduations with automatic intervals, and
// the sigma columns of a multi-column file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  return true;
}();

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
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

// brucite.prf made once by zdvk from the bundled example.
fs::path brucite_prf() {
  static const fs::path prf = [] {
    const fs::path d = fs::temp_directory_path() / ("cardomex_audit_engine_prf_" + std::to_string(::getpid()));
    fs::create_directories(d);
    const fs::path ex = fs::path(TELK_SOURCE_DIR) / "examples" / "brucite";
    for (const char* f : {"brucite.pcr", "brucite.xy", "brucite.irf"})
      fs::copy_file(ex / f, d / f, fs::copy_options::overwrite_existing);
    const fs::path here = fs::current_path();
    fs::current_path(d);
    const auto r = platform::run_program({ZDVK_PATH, "brucite"}, (d / "zdvk.out").string(), "/dev/null");
    fs::current_path(here);
    EXPECT_TRUE(r.ok && r.exit_status == 0) << r.error;
    return d / "brucite.prf";
  }();
  return prf;
}

// A 24- or 32-bit BMP: the pixel at window fractions (fx, fy), as RGB.
struct Bitmap {
  int w = 0, h = 0, bpp = 0, offset = 0;
  std::string data;
  explicit Bitmap(const fs::path& p) : data(text_of(p)) {
    auto u32 = [&](int at) { return static_cast<int>(static_cast<std::uint8_t>(data[at]) | static_cast<std::uint8_t>(data[at + 1]) << 8 |
                                                     static_cast<std::uint8_t>(data[at + 2]) << 16 |
                                                     static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[at + 3])) << 24); };
    if (data.size() < 54) return;
    offset = u32(10), w = u32(18), h = u32(22);
    bpp = static_cast<std::uint8_t>(data[28]);
  }
  bool dark(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= std::abs(h)) return false;
    const int bytes = bpp / 8, row = (w * bytes + 3) / 4 * 4;
    const int r = h > 0 ? h - 1 - y : y;
    const std::size_t at = static_cast<std::size_t>(offset) + static_cast<std::size_t>(r) * row + static_cast<std::size_t>(x) * bytes;
    const auto b = static_cast<std::uint8_t>(data[at]), g = static_cast<std::uint8_t>(data[at + 1]),
               rr = static_cast<std::uint8_t>(data[at + 2]);
    return b < 128 && g < 128 && rr < 128;
  }
  // A dark pixel in the column at fx between the window fractions y0 and y1.
  bool dark_between(double fx, double y0, double y1) const {
    const int x = static_cast<int>(fx * w + 0.5);
    for (int y = static_cast<int>(y0 * std::abs(h)); y <= static_cast<int>(y1 * std::abs(h)); ++y)
      for (int dx = -1; dx <= 1; ++dx)
        if (dark(x + dx, y)) return true;
    return false;
  }
};

class AuditEngine : public ::testing::Test {
 protected:
  fs::path dir, home;
  void SetUp() override {
    ASSERT_TRUE(rwkit::initialise_kit());
    home = fs::current_path();
    dir = fs::temp_directory_path() / ("cardomex_audit_engine_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "cardomex.set") << "[OPTIONS]\nwrite_log_file = y\n";
    fs::current_path(dir);
  }
  void TearDown() override {
    done();
    fs::current_path(home);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void script(const std::string& steps) {
    done();
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps + "box 1 end of the steps\n", s, why)) << why;
    wkit::set_script(s);
  }
  void done() {
    if (!wkit::scripted()) return;
    rwkit::message_box("end of the steps", "test");
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
  }
  Cardomex run() {
    Cardomex c;
    c.command_file_mode = true;
    c.program_directory = dir.string() + "/";
    c.settings_file = (dir / "cardomex.set").string();
    c.working_directory = dir.string() + "/";
    allocate_arrays(c);
    init_param(c);
    read_cardomex_set(c, false);
    definition_couleurs(c);
    return c;
  }
  Cardomex profile() {
    fs::copy_file(brucite_prf(), dir / "brucite.prf", fs::copy_options::overwrite_existing);
    Cardomex c = run();
    c.current_file = (dir / "brucite.prf").string();
    c.current_format = 101;
    lecture_rietveld_file(c);
    EXPECT_TRUE(c.data_read_ok);
    dessin(c);
    return c;
  }
  std::string log() { return text_of(dir / "cardomex.log"); }
};

// ---- the Bragg list

TEST_F(AuditEngine, BraggListFollowsTheVisibleRange) {
  Cardomex c = profile();
  const Pattern& r = c.pat[3];
  ASSERT_GT(r.npts, 10);
  rw_control(c, 701);
  const auto all = lines_of(text_of(dir / "bragg.hkl"));
  ASSERT_EQ(static_cast<int>(all.size()), r.npts);  // the whole pattern is shown
  // (1X,I6,1X,F12.4,3X,A24,1X,I2,...): number, position, indices, phase
  for (int i : {0, r.npts - 1}) {
    const std::string& l = all[static_cast<std::size_t>(i)];
    SCOPED_TRACE(l);
    EXPECT_EQ(std::stoi(l.substr(1, 6)), i + 1);
    EXPECT_NEAR(std::stod(l.substr(8, 12)), r.x[i], 5e-5);
    EXPECT_EQ(l[23], '(');
    EXPECT_EQ(std::stoi(l.substr(47, 3)), r.phase[i]);
    EXPECT_NE(l.back(), ' ');
  }
  EXPECT_TRUE(rwkit::window_exists(c.bragg_list_window));
  EXPECT_EQ(rwkit::window_text(c.bragg_list_window).find(all[0]), 0u);
  EXPECT_NE(std::find(c.session_files.begin(), c.session_files.end(), (dir / "bragg.hkl").string()),
            c.session_files.end());

  // A zoom rewrites the list with the reflections it shows.
  c.zoom_xmin = r.x[2] - 0.01f, c.zoom_xmax = r.x[5] + 0.01f, c.zoom_active = true;
  dessin(c);
  const auto zoomed = lines_of(text_of(dir / "bragg.hkl"));
  ASSERT_FALSE(zoomed.empty());
  for (const auto& l : zoomed) {
    const double x = std::stod(l.substr(8, 12));
    EXPECT_GE(x, c.gx.axis_min - 1e-4);
    EXPECT_LE(x, c.gx.axis_max + 1e-4);
  }
  EXPECT_LT(zoomed.size(), all.size());
  EXPECT_EQ(zoomed[0], all[static_cast<std::size_t>(std::stoi(zoomed[0].substr(1, 6)) - 1)]);
}

TEST_F(AuditEngine, NoDataIsAWarning) {
  Cardomex c = run();
  c.log_window_on = true;
  c.log_file = (dir / "cardomex.log").string();
  script("box 1 CARDOMEX WARNING !\nbox 1 CARDOMEX WARNING !\n");
  rw_control(c, 701);
  EXPECT_FALSE(fs::exists(dir / "bragg.hkl"));
  rw_control(c, 2014);  // stepping with nothing plotted
  done();
  EXPECT_NE(log().find(" => WARNING: ! No data on screen!\n \n"), std::string::npos) << log();
}

// ---- stepping through the reflections

TEST_F(AuditEngine, StepThroughReflections) {
  Cardomex c = profile();
  Pattern& r = c.pat[3];
  // two reflections at one position
  r.x[2] = r.x[1];
  const int m = c.nb_patterns + 1;
  rw_control(c, 2014);
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  EXPECT_EQ(c.pat[m - 1].file.short_name, "selected_(hkl)");
  EXPECT_EQ(c.pat[m - 1].npts, 1);
  EXPECT_FLOAT_EQ(c.pat[m - 1].x[0], r.x[0]);
  EXPECT_EQ(get_plot_features(c, m).style.colour, 255);
  EXPECT_EQ(get_plot_features(c, m).style.style, 0);
  rw_control(c, 2014);  // the pair: both described, the marker on the second
  EXPECT_FLOAT_EQ(c.pat[m - 1].x[0], r.x[2]);
  auto info = lines_of(rwkit::window_text(c.dlg.reflections_window));
  std::vector<int> numbers;
  for (const auto& l : info)
    if (l.size() > 8 && l.find("number") == std::string::npos && !l.substr(0, 7).empty() && std::isdigit(l[6]))
      numbers.push_back(std::stoi(l.substr(1, 6)));
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
  rw_control(c, 2013);  // back to the first
  EXPECT_FLOAT_EQ(c.pat[m - 1].x[0], r.x[0]);

  // Past the last reflection: the marker on the last, no line.
  for (int i = 0; i < r.npts + 3; ++i) rw_control(c, 2014);
  EXPECT_FLOAT_EQ(c.pat[m - 1].x[0], r.x[r.npts - 1]);
  const std::size_t lines = lines_of(rwkit::window_text(c.dlg.reflections_window)).size();
  rw_control(c, 2014);
  EXPECT_EQ(lines_of(rwkit::window_text(c.dlg.reflections_window)).size(), lines);

  // On a d axis the next reflection is the one of smaller d.
  ASSERT_TRUE(transf_x_space(c, "2theta", "d"));
  c.x_space = 3;
  c.zoom_active = false;
  dessin(c);
  const float last = c.pat[m - 1].x[0];  // the marker converted with the patterns
  for (int i = 0; i < 3; ++i) rw_control(c, 2013);
  const float at = c.pat[m - 1].x[0];
  EXPECT_GT(at, last);
  rw_control(c, 2014);
  EXPECT_LT(c.pat[m - 1].x[0], at);
  rw_control(c, 2013);
  EXPECT_FLOAT_EQ(c.pat[m - 1].x[0], at);
}

// ---- frame and graduations

TEST_F(AuditEngine, TicksOnTheSidesDrawnAndExtraMinorTicks) {
  Cardomex c = run();
  Pattern& p = c.pat[0];
  for (int i = 0; i <= 115; ++i) p.x.push_back(10.0f + i), p.y.push_back(9.5f), p.sig.push_back(1);
  p.npts = static_cast<int>(p.x.size());
  p.file = {1, "run.dat", "run.dat", {}};
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.data_read_ok = true;
  c.zoom_xmin = 10, c.zoom_xmax = 125, c.zoom_ymin = 0, c.zoom_ymax = 10, c.zoom_active = true;
  Axis_Graduations& g = c.gx;
  g.automatic = false, g.intervals = 4, g.auto_first = false, g.first = 20, g.auto_last = false, g.last = 100;
  g.minor_intervals = 5;
  const auto picture = [&](const std::string& name) {
    dessin(c);
    EXPECT_TRUE(create_bmp_file(c, false, (dir / name).string()));
    if (const char* keep = std::getenv("CARDOMEX_SHOTS"))  // CARDOMEX_SHOTS=DIR keeps the pictures
      fs::copy_file(dir / name, fs::path(keep) / (std::to_string(g.extra_minor) + std::to_string(c.dlg.draw_down_x_line) + name),
                    fs::copy_options::overwrite_existing);
    return Bitmap(dir / name);
  };
  const auto fx = [&](float x) { return c.frame_left + (x - c.gx.axis_min) * c.gx.scale; };
  const double b0 = c.frame_bottom - 0.006, b1 = c.frame_bottom - 0.003, t0 = c.frame_top + 0.003, t1 = c.frame_top + 0.006;
  struct Case {
    bool extra, bottom;
    bool minor_before, minor_after, major_bottom, major_top;
  };
  for (const Case k : {Case{false, true, false, false, true, true}, Case{true, true, true, true, true, true},
                       Case{true, false, false, false, false, true}}) {
    g.extra_minor = k.extra;
    c.dlg.draw_down_x_line = k.bottom;
    const Bitmap b = picture("frame.bmp");
    ASSERT_GT(b.w, 0);
    SCOPED_TRACE(std::to_string(k.extra) + " " + std::to_string(k.bottom));
    EXPECT_EQ(b.dark_between(fx(12), b0, b1), k.minor_before);
    EXPECT_EQ(b.dark_between(fx(112), b0, b1), k.minor_after);
    EXPECT_EQ(b.dark_between(fx(60), b0, b1), k.major_bottom);
    EXPECT_EQ(b.dark_between(fx(60), t0, t1), k.major_top);
    // between major graduations the minor ticks stay
    EXPECT_TRUE(b.dark_between(fx(36), t0, t1));
  }
}

TEST_F(AuditEngine, TypedGraduationWithAutomaticIntervals) {
  Cardomex c = run();
  c.zoom_xmin = 10, c.zoom_xmax = 125, c.zoom_ymin = 0, c.zoom_ymax = 10;
  struct Case {
    bool auto_first, auto_last;
    float first, last;
    float start, end, axis_min, axis_max;
  };
  // step of the range 115: 20; the frame spans the requested limits on the typed side
  for (const Case k : {Case{false, true, 15, 0, 15, 135, 10, 135}, Case{true, false, 0, 120, 0, 120, 0, 125},
                       Case{false, false, 15, 118, 15, 115, 10, 125}}) {
    Axis_Graduations& g = c.gx;
    g.automatic = true, g.intervals = 0;
    g.auto_first = k.auto_first, g.auto_last = k.auto_last, g.first = k.first, g.last = k.last;
    new_graduations(c);
    SCOPED_TRACE(std::to_string(k.first) + " " + std::to_string(k.last));
    EXPECT_FLOAT_EQ(g.step, 20);
    if (!k.auto_first) {
      EXPECT_FLOAT_EQ(g.start, k.start);
    }
    EXPECT_FLOAT_EQ(g.end, k.end);
    EXPECT_NEAR(g.start + g.intervals * g.step, g.end, 1e-4);
    if (k.auto_first) {
      EXPECT_LE(g.start, c.zoom_xmin);
    } else {
      EXPECT_FLOAT_EQ(g.axis_min, k.axis_min);
    }
    EXPECT_FLOAT_EQ(g.axis_max, k.axis_max);
  }
}

// ---- multi-column files

TEST_F(AuditEngine, MultiColumnSigmaColumnsTurnOnErrorBars) {
  std::ofstream(dir / "two.xyy") << "! XYY file\n!2theta\ty1\tsig(y1)\ty2\n10\t5\t0.5\t\n11\t6\t0.6\t\n10\t\t\t7\n11\t\t\t8\n";
  Cardomex c = run();
  script("selector " + (dir / "two.xyy").string() + "\n");
  rw_control(c, 109);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_TRUE(c.error_bars);
  EXPECT_TRUE(c.pat[0].sigma);
  EXPECT_FALSE(c.pat[1].sigma);
  EXPECT_FLOAT_EQ(c.pat[0].sig[1], 0.6f);
  EXPECT_EQ(c.pat[1].file.short_name, "y2");
  EXPECT_NE(wkit::last_selector_filter().find("*.xyy"), std::string::npos);
}

}  // namespace
