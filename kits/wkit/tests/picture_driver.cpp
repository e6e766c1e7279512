// Draws the test pictures of the picture writers and saves each as PNG, SVG
// and PostScript: picture_driver DIR writes DIR/shapes.*, DIR/text.*,
// DIR/put.* (the shapes copied into a window with WBitmapPut) and
// DIR/figures.* (polygons, hatches, circles, arrows, widths, markers, also
// exported as BMP, PCX, DXF, CGM, HP-GL and EPS) and DIR/ramp.* (a picture
// of more than 256 colours as PNG, PCX and BMP); DIR/page.pdf holds the
// figures printed, DIR/listing.pdf a text file of 130 lines printed.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"

namespace {

bool save_all(const std::string& base) {
  bool ok = true;
  for (const char* ext : {".png", ".svg", ".ps"}) ok = wkit::save_picture(base + ext) && ok;
  return ok;
}

void shapes() {
  wkit::IGrUnits(0, 0, 320, 240);  // one unit a pixel, y up
  wkit::IGrColourN(0x0000ff);      // red
  wkit::IGrMoveTo(10, 10);
  wkit::IGrLineTo(150, 120);
  wkit::IGrLineTo(150, 20);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  wkit::IGrColourN(0xff0000);  // blue, a polyline broken by a NaN point
  wkit::IGrPolyLine({10, 30, 50, 70, nan, 90, 110, 130}, {200, 230, 200, 230, 0, 200, 230, 200});
  wkit::IGrColourN(0);
  const wkit::LineType types[] = {wkit::LineType::Dotted, wkit::LineType::Dashed, wkit::LineType::DotDash};
  for (int k = 0; k < 3; ++k) {
    wkit::IGrLineType(types[k]);
    wkit::IGrMoveTo(10, float(150 + 10 * k));
    wkit::IGrLineTo(140, float(150 + 10 * k));
  }
  wkit::IGrLineType(wkit::LineType::Solid);
  wkit::IGrColourN(0x008000);  // green outline
  wkit::IGrRectangle(170, 130, 300, 220);
  wkit::IGrColourN(0xff00ff);  // magenta, filled
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrRectangle(190, 150, 230, 190);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::IGrColourN(0x0080ff);  // orange markers
  std::vector<float> mx, my;
  for (int i = 0; i < 12; ++i) mx.push_back(float(20 + 10 * i)), my.push_back(float(60 + 20 * std::sin(i)));
  wkit::IGrMarkers(mx, my, 5);
  // A drawing area in the lower right: what falls outside it is clipped.
  wkit::IGrArea(0.55f, 0.05f, 0.95f, 0.45f);
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrColourN(0x808000);  // teal
  wkit::IGrMoveTo(-0.5f, -0.2f);
  wkit::IGrLineTo(1.5f, 1.2f);
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrRectangle(0.7f, 0.6f, 1.4f, 1.6f);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::IGrArea(0, 0, 1, 1);
}

// Six lines of text in bands of 40 pixels, and one written upwards at the right.
void text() {
  wkit::IGrUnits(0, 0, 400, 320);
  struct Line {
    int font, size;
    float x;
    wkit::TextAlign align;
    const char* text;
    float width = 0, height = 0;  // a character size in fractions of the picture, when not 0
  };
  const Line lines[] = {
      {101, 0, 10, wkit::TextAlign::Left, "Cycle:  3  Chi2: 1.25", 0.02f, 0.06f},  // condensed
      {102, 16, 10, wkit::TextAlign::Left, "2Theta (deg) & <hkl>"},
      {103, 18, 10, wkit::TextAlign::Left, "Intensity (arb. units)"},
      {104, 14, 10, wkit::TextAlign::Left, "sin(Theta)/Lambda (Å-1)"},
      {102, 0, 330, wkit::TextAlign::Right, "right: 12.50", 0.03f, 0.05f},  // widened
      {103, 16, 170, wkit::TextAlign::Centre, "centred (x)"},
  };
  for (int i = 0; i < 6; ++i) {
    wkit::IGrColourN(i % 2 ? 0x000080u : 0u);
    if (lines[i].height > 0) wkit::WGrTextFont(lines[i].font, 0, lines[i].width, lines[i].height);
    else wkit::WGrTextFont(lines[i].font, lines[i].size);
    wkit::WGrTextString(lines[i].x, float(320 - 40 * i - 30), lines[i].text, lines[i].align);
  }
  wkit::IGrColourN(0);
  wkit::WGrTextFont(102, 0, 0.025f, 0.05f);
  wkit::WGrTextString(385, 20, "Intensity upwards", wkit::TextAlign::Left, true);
}

// Filled and hatched polygons, a triangle, circles kept round under units of
// unequal scales, arrows, thick lines and the marker symbols.
void figures() {
  wkit::IGrUnits(0, 0, 640, 240);  // two units a pixel across, one upwards
  wkit::IGrColourN(0x0000c0);
  wkit::IGrFillPattern(wkit::FillCode::Solid, 3, wkit::HatchAngle::Rising);
  wkit::IGrPolygon({20, 120, 140, 60, 10}, {20, 10, 80, 110, 70});
  wkit::IGrColourN(0x008000);
  for (int k = 0; k < 4; ++k) {
    wkit::IGrFillPattern(wkit::FillCode::Hatched, k + 1, wkit::HatchAngle(k));
    const float x0 = float(170 + 110 * k);
    wkit::IGrPolygon({x0, x0 + 90, x0 + 90, x0}, {10, 10, 100, 100});
  }
  wkit::IGrColourN(0xc00000);
  wkit::IGrFillPattern(wkit::FillCode::Solid, 3, wkit::HatchAngle::Rising);
  wkit::IGrTriangle(20, 130, 120, 130, 70, 220);
  wkit::IGrFillPattern(wkit::FillCode::Outline, 3, wkit::HatchAngle::Rising);
  wkit::IGrCircle(200, 175, 80);  // 40 pixels round
  wkit::IGrColourN(0x800080);
  wkit::IGrFillPattern(wkit::FillCode::Solid, 3, wkit::HatchAngle::Rising);
  wkit::IGrCircle(200, 175, 30);
  wkit::IGrFillPattern(wkit::FillCode::Outline, 3, wkit::HatchAngle::Rising);
  wkit::IGrColourN(0);
  wkit::IGrArrow(300, 130, 400, 220, 1, 0.05f);
  wkit::IGrArrow(420, 220, 330, 140, 2, 0.05f);
  wkit::line_width(5);
  wkit::IGrMoveTo(420, 140);
  wkit::IGrLineTo(500, 140);
  wkit::IGrLineTo(500, 220);
  wkit::line_width(1);
  wkit::IGrColourN(0x0060c0);
  wkit::WGrTextFont(102, 0, 0.03f, 0.08f);
  const int codes[] = {1, 221, 222, 223, 224, 225, 226, 227, 33667};
  for (int k = 0; k < 9; ++k) {
    wkit::Marker m{};
    wkit::marker_of(codes[k], m);
    wkit::IGrMarker(float(530 + 30 * (k % 3)), float(140 + 30 * (k / 3)), m);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: picture_driver DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!wkit::WInitialise()) return 3;
  bool ok = true;
  const int shape_bitmap = wkit::WBitmapCreate(320, 240);
  ok = wkit::IGrSelect(wkit::SelectKind::Bitmap, shape_bitmap) && ok;
  shapes();
  ok = save_all(dir + "/shapes") && ok;
  const int text_bitmap = wkit::WBitmapCreate(400, 320);
  ok = wkit::IGrSelect(wkit::SelectKind::Bitmap, text_bitmap) && ok;
  text();
  ok = save_all(dir + "/text") && ok;
  const int figure_bitmap = wkit::WBitmapCreate(320, 240);
  ok = wkit::IGrSelect(wkit::SelectKind::Bitmap, figure_bitmap) && ok;
  figures();
  ok = save_all(dir + "/figures") && ok;
  for (const char* ext : {".bmp", ".pcx", ".dxf", ".cgm", ".hpgl", ".eps"})
    ok = wkit::export_picture(dir + "/figures" + ext) && ok;
  // More than 256 colours: PCX writes 24 bits.
  const int ramp_bitmap = wkit::WBitmapCreate(64, 48);
  ok = wkit::IGrSelect(wkit::SelectKind::Bitmap, ramp_bitmap) && ok;
  wkit::IGrUnits(0, 0, 64, 48);
  wkit::IGrFillPattern(wkit::FillCode::Solid, 3, wkit::HatchAngle::Rising);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      wkit::IGrColourN(unsigned(4 * x) | unsigned(5 * y) << 8 | unsigned(255 - 3 * x) << 16);
      wkit::IGrRectangle(float(x), float(y), float(x + 1), float(y + 1));
    }
  wkit::IGrFillPattern(wkit::FillCode::Outline, 3, wkit::HatchAngle::Rising);
  ok = wkit::save_picture(dir + "/ramp.png") && wkit::export_picture(dir + "/ramp.pcx") &&
       wkit::export_picture(dir + "/ramp.bmp") && wkit::WBitmapDestroy(ramp_bitmap) && ok;
  ok = wkit::IGrSelect(wkit::SelectKind::Bitmap, figure_bitmap) && ok;
  // Printed: the figures on a PDF page, and a text file of 130 lines in
  // pages of 60 (DIR/page.pdf, DIR/listing.pdf).
  const int page_win = wkit::WindowOpenChild(wkit::WindowOption::None, 0, 0, 320, 240, "page");
  ok = page_win > 0 && wkit::IGrSelect(wkit::SelectKind::Window, page_win) && ok;
  ok = wkit::hardcopy_select(wkit::HardcopyDevice::Printer) && wkit::hardcopy_file(dir + "/page.pdf") &&
       wkit::hardcopy_open() && ok;
  figures();
  ok = wkit::hardcopy_close('S') && ok;
  if (FILE* f = std::fopen((dir + "/listing.txt").c_str(), "w")) {
    for (int i = 1; i <= 130; ++i) std::fprintf(f, "line %03d of the listing\n", i);
    std::fclose(f);
  }
  ok = wkit::hardcopy_option(101, 60) && wkit::hardcopy_file(dir + "/listing.pdf") &&
       wkit::IGrHardcopyTextFile(dir + "/listing.txt") && ok;
  // The shapes put into a window of the same size: the window's picture and
  // record are the bitmap's.
  const int win = wkit::WindowOpenChild(wkit::WindowOption::None, 0, 0, 320, 240, "put");
  ok = win > 0 && wkit::IGrSelect(wkit::SelectKind::Window, win) && wkit::WBitmapPut(shape_bitmap) && ok;
  ok = save_all(dir + "/put") && ok;
  ok = wkit::WBitmapDestroy(shape_bitmap) && wkit::WBitmapDestroy(text_bitmap) && wkit::WBitmapDestroy(figure_bitmap) && ok;
  if (!ok) std::fprintf(stderr, "picture_driver: %s\n", wkit::error_text().c_str());
  return ok ? 0 : 1;
}
