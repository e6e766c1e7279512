// The brucite X-ray pattern through the recorded-drawing calls: frame, the
// observed curve (7,251 points as connected lines), 1,000 reflection ticks
// at 5 + 145 (j + 0.5) / 1000 degrees, axis titles and the title line, into
// a 1024 x 768 window; then 100 repaints from the record, and the same
// drawing into a 1024 x 768 bitmap saved as BMP.  Prints the seconds of each
// phase as JSON.  `--save FOLDER` also leaves the BMP there.
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"

namespace {

using namespace rwkit;

struct Pattern {
  std::vector<double> x, y;
};

Pattern read_pattern() {
  Pattern p;
  std::ifstream in(TELK_BENCH_PATTERN);
  double x = 0, y = 0;
  while (in >> x >> y) p.x.push_back(x), p.y.push_back(y);
  return p;
}

// Frame from 0.1 to 0.9 of the area; y from the smallest to the largest count.
void plot(Target& t, const Pattern& p, int font) {
  const double x0 = p.x.front(), x1 = p.x.back();
  double y0 = p.y[0], y1 = p.y[0];
  for (double v : p.y) y0 = std::min(y0, v), y1 = std::max(y1, v);
  const auto fx = [&](double x) { return 0.1 + 0.8 * (x - x0) / (x1 - x0); };
  const auto fy = [&](double y) { return 0.85 - 0.7 * (y - y0) / (y1 - y0); };
  new_brush(t, rgb(255, 255, 255));
  new_pen(t, rgb(0, 0, 0), 0, 0, 2);
  draw_rectangle(t, 0.1, 0.1, 0.9, 0.9);
  new_pen(t, rgb(255, 0, 0));
  draw_line(t, fx(p.x[0]), fy(p.y[0]), fx(p.x[0]), fy(p.y[0]));
  for (std::size_t i = 1; i < p.x.size(); ++i) draw_line(t, fx(p.x[i]), fy(p.y[i]));
  new_pen(t, rgb(0, 128, 0));
  for (int j = 0; j < 1000; ++j) {
    const double x = fx(5.0 + 145.0 * (j + 0.5) / 1000.0);
    draw_line(t, x, 0.87, x, 0.89);
  }
  use_font(t, font);
  write_text(t, "2Theta", 0.85, 0.92, rgb(0, 0, 0));
  write_text(t, "Intensity (arb. units)", 0.02, 0.5, rgb(0, 0, 0));
  write_text(t, "Brucite_X-Ray.xy", 0.5, 0.04, rgb(0, 0, 0), Transparent, -1, true);
}

}  // namespace

int main(int argc, char** argv) {
  platform::set_env("QT_QPA_PLATFORM", "offscreen");
  if (!initialise_kit()) return 1;
  const bool save = argc > 2 && std::strcmp(argv[1], "--save") == 0;
  const Pattern p = read_pattern();
  const int font = select_font("arial", 12);
  const double sw = wkit::screen_width(), sh = wkit::screen_height();
  const int w = create_window("Plot", 0, 0, 1024 / sw, 768 / sh);
  process_events();

  QElapsedTimer t;
  t.start();
  Target target;
  start_autopaint(w, target);
  int width = 0, height = 0;
  target_size(target, width, height);
  plot(target, p, font);
  end_autopaint(target);
  process_events();
  const double first = t.nsecsElapsed() * 1e-9;
  t.restart();
  for (int k = 0; k < 100; ++k) {
    update_window(w);
    process_events();
  }
  const double repaints = t.nsecsElapsed() * 1e-9;
  t.restart();
  const int bitmap = create_bitmap(1024, 768);
  Target b;
  start_bitmap_draw(bitmap, b);
  plot(b, p, font);
  end_bitmap_draw(b);
  const int dib = bitmap_to_dib(bitmap);
  const std::string file = save ? std::string(argv[2]) + "/rwkit_plot.bmp" : "/tmp/rwkit_plot_bench.bmp";
  const int ok = save_dib(dib, file);
  free_global(dib);
  const double bmp = t.nsecsElapsed() * 1e-9;
  if (!save) std::remove(file.c_str());
  std::printf("{\"points\": %zu, \"ticks\": 1000, \"window\": [%d, %d], \"record_and_first_paint_s\": %.4f, "
              "\"repaint_s\": %.5f, \"repaints_100_s\": %.4f, \"bitmap_bmp_s\": %.4f, \"total_s\": %.4f, \"saved\": %d}\n",
              p.x.size(), width, height, first, repaints / 100, repaints, bmp, first + repaints + bmp, ok);
  return ok ? 0 : 1;
}
