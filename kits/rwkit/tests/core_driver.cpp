// Writes the pictures that core_reference.py checks with independent
// readers: one scene drawn through the recorded-drawing calls into a window
// (PNG of its drawing area), a bitmap (save_dib) and the printer (a PDF
// file), and rotated text in bitmaps.
// Usage: rwkit_core_driver OUTPUT_FOLDER
#include <cstdio>
#include <string>

#include "platform/os.h"
#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"

namespace {

using namespace rwkit;

// Draws one scene three times, into a window, a bitmap and a print file, and then three rotated
// texts. Coordinates are fractions of the target, so the same calls serve any size. The window
// comes first because its drawing area sets the bitmap's size, which is also printed on standard
// output. The exit code is 2 without an output folder and 1 when a checked step fails.
void scene(Target& t, int font) {
  new_brush(t, rgb(255, 255, 255));
  new_pen(t, rgb(0, 0, 0), 0, 0, 2);
  draw_rectangle(t, 0.1, 0.1, 0.9, 0.9);
  new_pen(t, rgb(255, 0, 0), 0, 0.004);
  for (int k = 0; k < 40; ++k) {
    const double x = 0.12 + 0.019 * k, y = 0.8 - 0.6 * (k % 7) / 7.0;
    // The first point is a line of no length that places the pen; the later calls draw on from
    // there. x runs from 0.12 to 0.861, y falls from 0.8 to about 0.286 and jumps back after seven
    // points.
    if (k == 0) draw_line(t, x, y, x, y);
    else draw_line(t, x, y);
  }
  new_pen(t, rgb(0, 0, 255), 1, 0, 1);
  draw_line(t, 0.1, 0.5, 0.9, 0.5);
  new_brush(t, rgb(192, 192, 192));
  new_pen(t, rgb(0, 128, 0));
  draw_polygon(t, {{0.6, 0.2}, {0.85, 0.25}, {0.8, 0.45}, {0.62, 0.4}});
  new_brush(t, rgb(255, 255, 0));
  draw_circle(t, 0.3, 0.3, 0.06);
  draw_rectangle(t, 0.7, 0.6, std::nullopt, 0.8);
  use_font(t, font);
  write_text(t, "Brucite_X-Ray.xy", 0.5, 0.12, rgb(0, 0, 0), Transparent, -1, true);
  write_text(t, "2Theta", 0.7, 0.84, rgb(128, 0, 128), rgb(255, 255, 255));
  write_text_after(t, " (deg)", rgb(0, 0, 0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rwkit_core_driver OUTPUT_FOLDER\n");
    return 2;
  }
  // Must precede initialise_kit: Qt reads the variable when its application object is created.
  platform::set_env("QT_QPA_PLATFORM", "offscreen");
  if (!initialise_kit()) return std::fprintf(stderr, "%s\n", last_error().c_str()), 1;
  const std::string dir = argv[1];
  const int font = select_font("arial", 14, false, false, false, true);

  const int w = create_window("Plot", 0.05, 0.05, 0.5, 0.5);
  Target t;
  start_autopaint(w, t);
  scene(t, font);
  end_autopaint(t);
  int width = 0, height = 0;
  if (!save_drawing_picture(w, dir + "/screen.png")) return std::fprintf(stderr, "%s\n", last_error().c_str()), 1;
  {
    // A direct-drawing target is opened just to ask for the size in pixels, and closed with
    // nothing drawn.
    Target probe;
    start_direct_draw(w, probe);
    target_size(probe, width, height);
    end_direct_draw(probe);
  }

  const int bitmap = create_bitmap(width, height);
  Target b;
  start_bitmap_draw(bitmap, b);
  scene(b, font);
  end_bitmap_draw(b);
  const int dib = bitmap_to_dib(bitmap);
  if (!save_dib(dib, dir + "/bitmap.bmp")) return std::fprintf(stderr, "%s\n", last_error().c_str()), 1;
  free_global(dib);

  // The scripted selector step answers the print dialog with the PDF's name, so it has to be set
  // before start_print.
  wkit::Script script{wkit::script_step(wkit::ScriptStep::Kind::Selector, 0, 0, dir + "/printed.pdf")};
  wkit::set_script(script);
  Target p;
  if (!start_print(w, p)) return std::fprintf(stderr, "%s\n", last_error().c_str()), 1;
  scene(p, font);
  if (!end_print(p)) return std::fprintf(stderr, "%s\n", last_error().c_str()), 1;
  wkit::end_script();

  // rotated text: "HHHH" with its top left at (200, 200) of a 400 x 400 bitmap
  for (int angle : {0, 30, 90}) {
    const int f = select_font("arial", 28, false, false, false, false, angle);
    const int bm = create_bitmap(400, 400);
    Target r;
    start_bitmap_draw(bm, r);
    use_font(r, f);
    write_text(r, "HHHH", 0.5, 0.5, rgb(0, 0, 0));
    end_bitmap_draw(r);
    const int d = bitmap_to_dib(bm);
    save_dib(d, dir + "/text_" + std::to_string(angle) + ".bmp");
    free_global(d);
  }
  std::printf("%d %d\n", width, height);
  return 0;
}
