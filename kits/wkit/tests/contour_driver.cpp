// Contours of a 129 x 129 grid for the comparison with contourpy:
// contour_driver DIR [GRID] contours GRID (a file laid out as grid.txt below)
// or a smooth function of its own, and writes DIR/grid.txt (nx ny x1 y1 x2 y2, then the
// values, x fastest), DIR/levels.txt, DIR/segments.txt (level x1 y1 x2 y2 a
// line), DIR/bands.txt (band area a line, summed) and DIR/contour.png, the
// map with its lines and key in a 1000 x 800 bitmap, DIR/surface.png and
// DIR/contour3d.png its surface and 3-D contour view.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: contour_driver DIR [GRID]\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!wkit::WInitialise()) return 3;
  int nx = 129, ny = 129;
  float x1 = 0, y1 = 0, x2 = 1, y2 = 2;  // cells of 1/128 by 1/64
  std::vector<float> z;
  if (argc == 3) {
    FILE* in = std::fopen(argv[2], "r");
    if (!in || std::fscanf(in, "%d %d %f %f %f %f", &nx, &ny, &x1, &y1, &x2, &y2) != 6 || nx < 2 || ny < 2 ||
        nx > 4096 || ny > 4096) {
      std::fprintf(stderr, "contour_driver: %s: no grid header\n", argv[2]);
      return 4;
    }
    z.resize(std::size_t(nx) * std::size_t(ny));
    for (float& v : z)
      if (std::fscanf(in, "%f", &v) != 1) {
        std::fprintf(stderr, "contour_driver: %s: fewer than %d values\n", argv[2], nx * ny);
        return 4;
      }
    std::fclose(in);
  }
  for (int j = 0; j < ny && argc == 2; ++j)
    for (int i = 0; i < nx; ++i) {
      const double x = x1 + (x2 - x1) * i / (nx - 1.0), y = y1 + (y2 - y1) * j / (ny - 1.0);
      z.push_back(float(std::exp(-((x - 0.3) * (x - 0.3) + (y - 0.6) * (y - 0.6)) / 0.02) +
                        0.7 * std::exp(-((x - 0.7) * (x - 0.7) + (y - 1.4) * (y - 1.4)) / 0.05) +
                        0.2 * std::cos(7.3 * x) * std::sin(4.1 * y + 0.3)));
    }
  float zmin = z[0], zmax = z[0];
  for (float v : z) zmin = std::min(zmin, v), zmax = std::max(zmax, v);
  std::vector<float> levels;
  for (int k = 1; k <= 20; ++k) levels.push_back(zmin + (zmax - zmin) * float(k) / 21);
  FILE* f = std::fopen((dir + "/grid.txt").c_str(), "w");
  if (!f) return 4;
  std::fprintf(f, "%d %d %.9g %.9g %.9g %.9g\n", nx, ny, x1, y1, x2, y2);
  for (float v : z) std::fprintf(f, "%.9g\n", v);
  std::fclose(f);
  f = std::fopen((dir + "/levels.txt").c_str(), "w");
  for (float v : levels) std::fprintf(f, "%.9g\n", v);
  std::fclose(f);
  wkit::ContourSegments seg;
  if (!wkit::contour_segments(z, nx, ny, x1, y1, x2, y2, levels, seg)) return 5;
  f = std::fopen((dir + "/segments.txt").c_str(), "w");
  for (std::size_t s = 0; s < seg.level.size(); ++s)
    std::fprintf(f, "%d %.9g %.9g %.9g %.9g\n", seg.level[s], seg.x[2 * s], seg.y[2 * s], seg.x[2 * s + 1], seg.y[2 * s + 1]);
  std::fclose(f);
  std::vector<wkit::BandPolygon> bands;
  if (!wkit::contour_bands(z, nx, ny, x1, y1, x2, y2, levels, bands)) return 6;
  std::vector<double> area(levels.size() + 1, 0.0);
  for (const wkit::BandPolygon& b : bands) {
    double a = 0;
    for (std::size_t k = 0; k < b.x.size(); ++k) {
      const std::size_t n = (k + 1) % b.x.size();
      a += double(b.x[k]) * b.y[n] - double(b.x[n]) * b.y[k];
    }
    area[std::size_t(b.band)] += std::abs(a) / 2;
  }
  f = std::fopen((dir + "/bands.txt").c_str(), "w");
  for (std::size_t b = 0; b < area.size(); ++b) std::fprintf(f, "%zu %.12g\n", b, area[b]);
  std::fclose(f);
  // The picture: filled bands from blue to red, black lines, the key.
  const int bmp = wkit::WBitmapCreate(1000, 800);
  bool ok = wkit::IGrSelect(wkit::SelectKind::Bitmap, bmp) && wkit::IGrUnits(0, 0, 1, 1);
  wkit::pg_reset();
  ok = ok && wkit::IPgArea(0.1f, 0.1f, 0.8f, 0.9f) && wkit::IPgUnits(x1, y1, x2, y2) &&
       wkit::pg_new_plot(wkit::PlotKind::Contour, 21, nx * ny);
  for (int k = 1; k <= 21; ++k) {
    wkit::SetStyle s;
    const unsigned t = unsigned(255 * (k - 1) / 20);
    s.colour = t | (255 - t) << 16;
    ok = ok && wkit::pg_set_style(k, s);
  }
  ok = ok && wkit::IPgConFill2(z, nx, ny, levels);
  std::vector<std::string> labels;
  for (int k = 1; k <= 21; ++k) labels.push_back(std::to_string(k));
  ok = ok && wkit::WGrTextFont(102, 0, 0.008f, 0.02f) && wkit::pg_colour_key(labels, 'U');
  ok = ok && wkit::pg_new_plot(wkit::PlotKind::Contour, 1, nx * ny) && wkit::pg_contour_lines(z, nx, ny, levels) &&
       wkit::IPgBorder() && wkit::pg_scale_x("TN") && wkit::pg_scale_y("TN") && wkit::save_picture(dir + "/contour.png");
  // The surface of every fourth node, shaded, and the 3-D contour view.
  std::vector<float> coarse;
  for (int j = 0; j < ny; j += 4)
    for (int i = 0; i < nx; i += 4) coarse.push_back(z[std::size_t(i) + std::size_t(nx) * std::size_t(j)]);
  const int cx = (nx + 3) / 4, cy = (ny + 3) / 4;
  ok = ok && wkit::IGrAreaClear() && wkit::IPgUnitsZ(zmin, zmax) && wkit::pg_view_angles(30, 35) &&
       wkit::pg_surface(coarse, cx, cy, 0x404040, 0xff0000, 0x0000ff, wkit::SurfaceStyle::GraduatedShaded) &&
       wkit::save_picture(dir + "/surface.png");
  ok = ok && wkit::IGrAreaClear() && wkit::pg_contour_3d(z, nx, ny, levels) && wkit::save_picture(dir + "/contour3d.png");
  if (!ok) std::fprintf(stderr, "contour_driver: %s\n", wkit::error_text().c_str());
  return ok ? 0 : 1;
}
