// 2-D drawing into the picture of the selected window or bitmap.  Drawing is
// not antialiased, so a picture depends on the coordinates only.  Every
// primitive is also kept in the picture's record, which the vector writers
// turn into SVG or PostScript.
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <memory>

#include "lib/maths/strings/text_helpers.h"
#include "kits/wkit/picture_writers.h"

namespace wkit {

using namespace detail;

namespace {

// The one drawing state shared by every surface: selecting another window or bitmap changes
// neither colour nor font nor clip. `fill` and `fill_code` describe the same setting to different
// drawing functions, so whatever sets one must set the other.
struct Pen {
  unsigned rgb = 0;
  LineType line = LineType::Solid;
  FillStyle fill = FillStyle::Outline;
  float x = 0, y = 0;  // current point
  int family = 102;
  int height = 12;
  QFont font = font_of(102, 12);
  float char_width = 0, char_height = 0;  // character size in fractions of the area; 0: `height` holds
  bool hold = false;
  bool overlay = false;
  bool clipped = false;                      // a clip rectangle is set
  float cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;  // its corners in graphics units
  int width = 1;                             // line width in pixels
  FillCode fill_code = FillCode::Outline;
  int density = 3;
  HatchAngle hatch = HatchAngle::Rising;
  // Style bits: 1 bold, 2 italic, 4 underline, 8 a white box behind the text. The font takes the
  // first three; draw_text() looks at the last.
  int text_style = 0;
  // In degrees, counter-clockwise. text_at() uses it, while WGrTextString() passes its own 0 or
  // 90.
  float text_angle = 0;
  ColourModel model = ColourModel::Rgb;
  // Entries are 0x00BBGGRR, as `rgb` is: red sits in the low byte.
  unsigned palette[256] = {};

  static QFont font_of(int family, int height, int style = 0) {
    QFont f(QString::fromLatin1(font_family(family)));
    // A size in pixels, not points, keeps text independent of the resolution of the device. Qt
    // refuses a pixel size of 0 or less, hence the floor of 1.
    f.setPixelSize(std::max(1, height));
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    return f;
  }
};

// The sixteen basic colours, then a grey ramp.
void default_palette(unsigned* pal) {
  // Written 0x00BBGGRR, so entry 1, 0x000080, is a dark red and entry 9, 0x0000ff, the bright one.
  static const unsigned basic[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xc0c0c0,
                                     0x808080, 0x0000ff, 0x00ff00, 0x00ffff, 0xff0000, 0xff00ff, 0xffff00, 0xffffff};
  for (int i = 0; i < 256; ++i) {
    const unsigned g = unsigned(i);
    // From 16 on the index itself is the grey level in all three bytes: entry 16 is 0x101010,
    // entry 255 is 0xffffff.
    pal[i] = i < 16 ? basic[i] : g | g << 8 | g << 16;
  }
}

// Built on the first call and not while the program loads, because the QFont inside needs the
// application object to exist. The reference stays good until the program ends.
Pen& pen() {
  static Pen p = [] {
    Pen q;
    default_palette(q.palette);
    return q;
  }();
  return p;
}

// Unpacks 0x00BBGGRR: 0x0000ff gives red 255, green 0, blue 0.
QColor colour(unsigned rgb) { return QColor(int(rgb & 0xff), int((rgb >> 8) & 0xff), int((rgb >> 16) & 0xff)); }

// Where drawing goes: the selected bitmap, else the selected window's canvas.
struct Surface {
  // The pointers are borrowed from the state's window, bitmap or hardcopy page, and a Surface owns
  // nothing. Make a new one for each drawing call: one kept longer would dangle once its bitmap is
  // destroyed, and its clip would be out of date.
  QImage* image = nullptr;
  Record* record = nullptr;
  const Frame* frame = nullptr;
  Canvas* canvas = nullptr;  // null for a bitmap
  QRectF area;               // the drawing area in pixels; null when it is the whole picture
  QRectF clip;               // where drawing shows: the area and the clip rectangle; null for all

  // target() sets image, record and frame together, so testing the image covers all three.
  explicit operator bool() const { return image != nullptr; }

  // Reads the image size at each call, so the same units land on other pixels of a larger picture
  // or a hardcopy page.
  QPointF at(float gx, float gy) const {
    double px = 0, py = 0;
    frame_to_pixels(*frame, image->width(), image->height(), gx, gy, px, py);
    return {px, py};
  }
};

// The frame holds the area as fractions counted from the bottom left, while pixels count from the
// top, so ay2 gives the top edge. In a 200 x 100 picture the fractions 0.25, 0, 0.75, 0.5 give the
// rectangle from (50, 50) to (150, 100).
QRectF area_in_pixels(const Frame& f, const QImage& img) {
  // A null rectangle stands for the whole picture; callers test for it, and IGrAreaClear() then
  // empties the record instead of adding to it.
  if (f.ax1 == 0 && f.ay1 == 0 && f.ax2 == 1 && f.ay2 == 1) return {};
  const double w = img.width(), h = img.height();
  return QRectF(QPointF(f.ax1 * w, h - f.ay2 * h), QPointF(f.ax2 * w, h - f.ay1 * h));
}

// Finds the selected surface and works out its area and clip afresh from the frame and the pen. On
// failure the error is set under the caller's name `what`, so a caller just returns. A selected
// bitmap number that is not in the table fails too, and does not fall back to the window.
Surface target(const char* what) {
  Surface s;
  State& st = state();
  if (st.selected_bitmap != 0) {
    auto it = st.bitmaps.find(st.selected_bitmap);
    if (it != st.bitmaps.end()) {
      s.image = &it->second.picture;
      s.record = &it->second.record;
      s.frame = &it->second.frame;
    }
  } else if (Window* w = find_window(st.selected); w && w->canvas) {
    // While there is a hardcopy page, drawing for the window goes to the page instead. `canvas`
    // then stays null, so show() repaints nothing and toggle_overlay() refuses.
    if (Bitmap* page = hardcopy_page()) {
      s.image = &page->picture;
      s.record = &page->record;
    } else {
      s.canvas = w->canvas;
      s.image = &w->canvas->picture();
      s.record = &w->canvas->record();
    }
    // The page uses the window's frame as well: units and area keep their meaning and just spread
    // over the page's own pixels.
    s.frame = &w->frame;
  }
  if (!s) {
    set_error(std::string(what) + ": the selected window has no drawing surface");
    return s;
  }
  s.area = s.clip = area_in_pixels(*s.frame, *s.image);
  if (pen().clipped) {
    // The corners are kept in graphics units and converted here, so the clip follows the frame of
    // whichever surface is drawn on. They may be given in any order; normalized() sorts them.
    const QRectF r = QRectF(s.at(pen().cx1, pen().cy1), s.at(pen().cx2, pen().cy2)).normalized();
    const QRectF whole(0, 0, s.image->width(), s.image->height());
    // A null area must be replaced by the whole picture first, as intersecting with a null
    // rectangle gives a null one.
    s.clip = r & (s.area.isNull() ? whole : s.area);
    // Nothing shows: a rectangle off the picture (a null one would mean no clipping).
    if (s.clip.isEmpty()) s.clip = QRectF(-2, -2, 1, 1);
  }
  return s;
}

// The drawing area in pixels, the whole picture when none is set.
QRectF area_rect(const Surface& s) {
  // For measurements, where the null rectangle of Surface::area would give a width and height of 0
  // and a division by zero.
  return s.area.isNull() ? QRectF(0, 0, s.image->width(), s.image->height()) : s.area;
}

// Refuses infinities as well as NaN and sets the error itself. Callers test before they add to the
// record or move the current point, so a refused call leaves both as they were.
bool finite(std::initializer_list<float> v) {
  for (float f : v)
    if (!std::isfinite(f)) return set_error("drawing: a coordinate is not a number"), false;
  return true;
}

// Starts a primitive with the pen's present colour, line and width, so later pen changes do not
// touch it. The reference holds until the next add() to the same record, which may move the
// primitives in memory: finish one before starting another.
Primitive& add(const Surface& s, Primitive::Kind kind) {
  Primitive& p = s.record->emplace_back();
  p.kind = kind;
  p.rgb = pen().rgb;
  p.line = pen().line;
  p.clip = s.clip;
  p.width = pen().width;
  return p;
}

// The record last cleared, its primitives kept alive for the next batch to
// fill again in place: a frame of many shapes then makes and frees none.
Record& spare_record() {
  static Record spare;
  return spare;
}

void clear_record(Record& r) {
  // The swap hands the cleared picture's primitives to the spare and gives `r` the older spare,
  // which is then emptied. With 500 primitives in `r` and 300 in the spare, the 500 are kept for
  // reuse and the 300 destroyed.
  spare_record().swap(r);
  r.clear();  // what the spare held before
}

// A primitive of an earlier picture made ready to be a filled polygon: all
// that the batch does not set as in a new one.
void reuse_for_fill(Primitive& p) {
  // Tests each field that fill_batch() leaves alone. A field added to Primitive must be tested
  // here or set there, otherwise a value from an old picture shows up in a new one. A plain
  // primitive is not reset, so its `points` keep their memory.
  const bool plain = p.kind == Primitive::Kind::Polygon && p.size == 0 && p.stretch == 1 && p.advance == 0 &&
                     p.font == 102 && p.text.empty() && p.align == TextAlign::Left && !p.vertical && p.angle == 0 &&
                     p.style == 0 && p.image.isNull();
  if (!plain) p = Primitive();
}

void show(const Surface& s) {
  // Bitmaps and hardcopy pages have no canvas to repaint. While drawing is held the repaint is
  // left to drawing_hold(false).
  if (s.canvas && !pen().hold) s.canvas->repaint_now();
}

void set_pen(QPainter& p, unsigned rgb, LineType line, bool filled, double width = 1) {
  // Indexed by the number of the LineType, so the order must match that type. The clamp turns a
  // number outside 0 to 4 into the nearest end of the table.
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DotLine, Qt::DashLine, Qt::DashDotLine, Qt::DashDotDotLine};
  QPen qp(colour(rgb));
  qp.setStyle(styles[std::clamp(int(line), 0, 4)]);
  // Flat caps stop a wide line exactly at its end points and mitre joins keep the corners of a
  // wide rectangle square.
  if (width > 1) {
    qp.setWidthF(width);
    qp.setCapStyle(Qt::FlatCap);
    qp.setJoinStyle(Qt::MiterJoin);
  } else {
    // Width 0 is Qt's cosmetic pen: one pixel wide whatever scale the painter has.
    qp.setWidth(0);
  }
  p.setPen(qp);
  p.setBrush(filled ? QBrush(colour(rgb)) : QBrush(Qt::NoBrush));
}

// Runs `draw` once, before returning, on a painter set up from the pen, so the callback may
// capture locals by reference. It does not touch the record; callers add their primitives
// themselves.
void paint(const Surface& s, const std::function<void(QPainter&)>& draw) {
  {
    // The inner block ends the painter before show(), so the canvas does not repaint from an image
    // that is still being painted on.
    QPainter p(s.image);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (!s.clip.isNull()) p.setClipRect(s.clip);
    set_pen(p, pen().rgb, pen().line, pen().fill == FillStyle::Solid, pen().width);
    p.setFont(pen().font);
    draw(p);
  }
  show(s);
}

// Hatch lines clipped to a polygon (pixels): lines `gap` apart across the
// polygon at the angle, each scan line's crossings paired even-odd.
std::vector<QLineF> hatch_lines(const std::vector<QPointF>& poly, double degrees, double gap) {
  std::vector<QLineF> out;
  // The gap must be above 0 or the scan below would not advance; hatch_gap() gives at least 4 for
  // the densities IGrFillPattern() accepts, and paint_shapes() checks its value first.
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  // Rotate so the hatch runs along u; scan lines are constant v.
  std::vector<QPointF> r;
  r.reserve(poly.size());
  double vmin = 1e300, vmax = -1e300;
  for (const QPointF& p : poly) {
    // u = x cos + y sin runs along the hatch and v = -x sin + y cos across it. The end points are
    // turned back below with the inverse, x = u cos - v sin and y = u sin + v cos.
    r.emplace_back(p.x() * c + p.y() * s, -p.x() * s + p.y() * c);
    vmin = std::min(vmin, r.back().y()), vmax = std::max(vmax, r.back().y());
  }
  const std::size_t n = r.size();
  std::vector<double> us;
  // Lines start at a multiple of the gap, not at the polygon's edge, so the hatches of
  // neighbouring polygons line up. With vmin 10 and gap 8 the first is at ceil(1.25) * 8 = 16. An
  // empty polygon leaves vmin above vmax and gives no lines.
  for (double v = std::ceil(vmin / gap) * gap; v <= vmax; v += gap) {
    us.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const QPointF p = r[i], q = r[(i + 1) % n];
      // An end point lying on v counts as below for both edges that meet there, so a line through
      // a corner is not counted twice where the outline passes on. The number of crossings is
      // therefore even, and a level edge never reaches the division, where it would divide by
      // zero.
      if ((p.y() <= v) != (q.y() <= v)) us.push_back(p.x() + (v - p.y()) / (q.y() - p.y()) * (q.x() - p.x()));
    }
    std::sort(us.begin(), us.end());
    for (std::size_t k = 0; k + 1 < us.size(); k += 2)
      out.emplace_back(QPointF(us[k] * c - v * s, us[k] * s + v * c), QPointF(us[k + 1] * c - v * s, us[k + 1] * s + v * c));
  }
  return out;
}

// Hatch angles in pixels (y down) of the kit's directions.
double hatch_degrees(HatchAngle a) {
  // Indexed by the number of the HatchAngle. As y grows downwards, 135 degrees looks like a line
  // rising to the right and 45 like one falling.
  static const double angles[] = {0, 135, 90, 45};
  return angles[std::clamp(int(a), 0, 3)];
}

// A larger density number means a wider gap: 1 gives 4 pixels, 3 gives 8 and 5 gives 12.
double hatch_gap(int density) { return 2.0 + 2.0 * density; }

// Declared ahead because IGrRectangle() hands its hatched rectangles to it; the body is further
// down.
bool fill_shape(const Surface& s, std::vector<QPointF> poly);

// Overlay drawing: a shape drawn again is removed, any other one added.
bool toggle_overlay(const Surface& s, Primitive::Kind kind, std::vector<QPointF> points) {
  // Overlay shapes go into the canvas's own list and are neither painted into the image nor added
  // to its record. Drawing a rubber band twice thus restores the view without repainting the
  // picture.
  if (!s.canvas) return set_error("overlay drawing: a bitmap has no overlay"), false;
  Record& o = s.canvas->overlay();
  // Colour, line type and fill are not compared: a shape drawn again in another colour still
  // removes the first. A changed clip makes it a different shape.
  const auto same = std::find_if(o.begin(), o.end(), [&](const Primitive& p) {
    return p.kind == kind && p.points == points && p.clip == s.clip;
  });
  if (same != o.end()) {
    o.erase(same);
  } else {
    Primitive& p = o.emplace_back();
    p.kind = kind;
    p.rgb = pen().rgb;
    p.line = pen().line;
    p.clip = s.clip;
    p.points = std::move(points);
    // A filled band: solid, or hatched at the pen's density and angle.
    if (kind == Primitive::Kind::Rectangle && pen().fill_code != FillCode::Outline) {
      p.filled = true;
      // In an overlay rectangle `size` carries the hatch gap and `angle` the direction of the
      // lines. A size of 0 means solid, which is how paint_shapes() tells the two apart.
      p.size = pen().fill_code == FillCode::Hatched ? hatch_gap(pen().density) : 0;
      p.angle = hatch_degrees(pen().hatch);
    }
  }
  show(s);
  return true;
}

}  // namespace

namespace detail {
// Draws the lists that toggle_overlay() fills, so it handles rectangles and lines and passes over
// other kinds. The painter's state is saved and restored, as each shape changes its clip, pen and
// brush.
void paint_shapes(QPainter& painter, const Record& shapes) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const Primitive& p : shapes) {
    if (p.clip.isNull()) painter.setClipping(false);
    else painter.setClipRect(p.clip);
    // A hatched band gets no brush, so drawRect() below draws its outline and the hatch lines stay
    // visible.
    set_pen(painter, p.rgb, p.line, p.filled && p.size == 0, p.width);
    if (p.kind == Primitive::Kind::Rectangle && p.points.size() == 2 && p.filled && p.size > 0) {
      const QRectF r(p.points[0], p.points[1]);
      const std::vector<QLineF> h = hatch_lines({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}, p.angle, p.size);
      painter.drawRect(r);
      painter.drawLines(h.data(), int(h.size()));
    } else if (p.kind == Primitive::Kind::Rectangle && p.points.size() == 2) painter.drawRect(QRectF(p.points[0], p.points[1]));
    else if (p.kind == Primitive::Kind::Lines && p.points.size() >= 2) painter.drawPolyline(p.points.data(), int(p.points.size()));
  }
  painter.restore();
}

namespace {

// False at the first corner that is not finite, with `px` left part filled, so callers must drop
// the whole run. Unlike finite() it sets no error: bad shapes in a batch are passed over quietly.
// `px` is the caller's so its memory serves for the next shape.
bool to_pixels(const Surface& s, const std::vector<QPointF>& units, std::vector<QPointF>& px) {
  px.clear();
  for (const QPointF& u : units) {
    if (!std::isfinite(u.x()) || !std::isfinite(u.y())) return false;
    px.push_back(s.at(float(u.x()), float(u.y())));
  }
  return true;
}

}  // namespace

bool fill_polygons(const std::vector<std::vector<QPointF>>& polygons, unsigned rgb) {
  const Surface s = target("fill_polygons");
  if (!s) return false;
  // Each polygon filled on its own: the same union as one path, much faster
  // for many small shapes.
  QPainter p(s.image);
  p.setRenderHint(QPainter::Antialiasing, false);
  if (!s.clip.isNull()) p.setClipRect(s.clip);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(rgb));
  std::vector<QPointF> px;
  for (const std::vector<QPointF>& poly : polygons) {
    // Shapes with fewer than three corners or with a bad one are left out of picture and record
    // alike, and the call still succeeds.
    if (poly.size() < 3 || !to_pixels(s, poly, px)) continue;
    Primitive& rec = add(s, Primitive::Kind::Polygon);
    rec.rgb = rgb;
    rec.filled = true;
    // paint_record() reads a width of 0 on a polygon as a fill without an outline, matching the
    // missing pen here.
    rec.width = 0;  // no outline of its own
    rec.points = px;
    p.drawPolygon(px.data(), int(px.size()), Qt::WindingFill);
  }
  // The painter must be finished before show(); its scope would otherwise last until the function
  // returns.
  p.end();
  show(s);
  return true;
}

bool pixel_rect(float x1, float y1, float x2, float y2, QRect& r) {
  const Surface s = target("pixel_rect");
  if (!s) return false;
  // toAlignedRect() rounds outwards to whole pixels: 10.2 to 20.7 becomes left 10, width 11. If
  // the result has no width or height the function returns false without setting an error.
  r = QRectF(s.at(x1, y1), s.at(x2, y2)).normalized().toAlignedRect();
  return r.width() > 0 && r.height() > 0;
}

bool put_image(const QImage& img, const QRect& r) {
  const Surface s = target("put_image");
  if (!s) return false;
  Primitive& rec = add(s, Primitive::Kind::Image);
  // The second corner is one past the last pixel, not QRect::bottomRight(): a rectangle at 10 of
  // width 5 ends at 15 here, whereas bottomRight() would say 14 and replay the image a pixel too
  // small.
  rec.points = {QPointF(r.topLeft()), QPointF(r.x() + r.width(), r.y() + r.height())};
  // The conversion drops transparency, and the converted copy is also the one painted, so picture
  // and record agree.
  rec.image = img.convertToFormat(QImage::Format_RGB32);
  QPainter p(s.image);
  if (!s.clip.isNull()) p.setClipRect(s.clip);
  p.drawImage(r, rec.image);
  p.end();
  show(s);
  return true;
}

namespace {

// std::round and std::floor, inline, exact for the magnitudes of pixels.
inline double round_small(double v) {
  // Written as a negation so that NaN also takes the library call; casting NaN or a huge value to
  // long long is undefined.
  if (!(std::fabs(v) < 4e15)) return std::round(v);
  const double t = double(static_cast<long long>(v)), d = v - t;
  // The cast cuts towards zero, then halves go away from zero: 2.7 has t = 2, d = 0.7 and gives 3;
  // -2.5 has t = -2, d = -0.5 and gives -3.
  return t + double(d >= 0.5) - double(d <= -0.5);  // no branch on the fraction
}
inline double floor_small(double v) {
  if (!(std::fabs(v) < 4e15)) return std::floor(v);
  const double t = double(static_cast<long long>(v));
  // The cast cuts -1.25 to -1, which is above the value, so 1 is taken off to give -2.
  return t > v ? t - 1 : t;
}

// The pixels the painter fills for a convex polygon (pixel corners): corners
// rounded to 1/64 pixel, then those whose centres lie inside, a centre on a
// top or left edge out, on a bottom or right edge in.  False, with nothing
// written, when a centre lies too near a sloping edge to tell or the polygon
// reaches outside `inner`, or has more than 180 corners: the painter decides.
bool fill_convex(const QPointF* corners, std::size_t per, const QRect& inner, quint32 value, uchar* bits, qsizetype stride) {
  // The margin, in pixels, within which a crossing counts as too close to a pixel centre to decide
  // here.
  constexpr double tie = 1e-4;
  if (per < 3 || per > 180) return false;
  // One place more than the 180 corners allowed, for the first corner repeated at the end to close
  // the last edge.
  double cx[181], cy[181];
  for (std::size_t k = 0; k < per; ++k) cx[k] = round_small(corners[k].x() * 64) / 64, cy[k] = round_small(corners[k].y() * 64) / 64;
  double y0 = cy[0], y1 = y0, x0 = cx[0], x1 = x0;
  for (std::size_t k = 1; k < per; ++k)
    y0 = std::min(y0, cy[k]), y1 = std::max(y1, cy[k]), x0 = std::min(x0, cx[k]), x1 = std::max(x1, cx[k]);
  // This bound is what lets the spans be written below without checking each pixel against the
  // image. It also has to come before the casts to int, which need coordinates of ordinary size.
  if (!(x0 >= inner.left() && x1 < inner.right() && y0 >= inner.top() && y1 < inner.bottom())) return false;
  int iy[181];  // the corners' y in 1/64 pixel, exact
  for (std::size_t k = 0; k < per; ++k) iy[k] = int(cy[k] * 64);
  cx[per] = cx[0], cy[per] = cy[0], iy[per] = iy[0];
  // Rows whose centres yc lie in (y0, y1]; each edge gives its crossing x to
  // the rows with yc in (its lower y, its upper y].  The row below a corner,
  // floor(y - 1/2), is a shift of y in 1/64.
  const auto row_below = [](int y64) { return (y64 - 32) >> 6; };
  // For y from 2 to 5, row_below(128) = 1 makes j0 = 2 and row_below(320) = 4 makes rows = 3: rows
  // 2, 3 and 4.
  const int j0 = row_below(int(y0 * 64)) + 1, rows = row_below(int(y1 * 64)) - j0 + 1;
  // The limit of the fixed arrays below; a taller polygon goes to the painter. With no rows at
  // all, nothing is filled and the result is still true, as the shape covers no pixel centre.
  if (rows > 64) return false;
  double xl[64], xr[64];
  // Left above right marks a row that no edge has reached; the filling loop skips it.
  for (int r = 0; r < rows; ++r) xl[r] = 1e300, xr[r] = -1e300;
  for (std::size_t k = 0; k < per; ++k) {
    const int first = row_below(std::min(iy[k], iy[k + 1])) + 1, last = row_below(std::max(iy[k], iy[k + 1]));
    if (first > last) continue;  // no row centre crossed (a level edge among them)
    const double px = cx[k], py = cy[k];
    // The two y values differ here, since an edge that passes a row centre is not level, so the
    // division is sound.
    const double slope = (cx[k + 1] - px) / (cy[k + 1] - py);
    // An error in y moves the crossing by the slope times as much, so flat edges get a wider
    // margin.
    const double near = tie * (1 + std::fabs(slope));
    for (int j = first; j <= last; ++j) {
      const double x = px + (j + 0.5 - py) * slope;
      // f is how far the crossing lies past the pixel centre to its left, from 0 to 1. A crossing
      // at x = 7.5 gives f = 0, right on a centre, and the whole polygon is left to the painter.
      const double f = x - 0.5 - floor_small(x - 0.5);
      if (f < near || 1 - f < near) return false;
      const int r = j - j0;
      xl[r] = std::min(xl[r], x), xr[r] = std::max(xr[r], x);
    }
  }
  // Pixels are first written here, after the last `return false`. Keep any new test above this
  // loop, or a refused polygon would be left half drawn.
  for (int r = 0; r < rows; ++r) {
    if (!(xl[r] <= xr[r])) continue;
    // A span from 3.2 to 6.9 gives q0 = floor(2.7) + 1 = 3 and q1 = floor(6.4) = 6: the pixels
    // with centres 3.5 to 6.5.
    const int q0 = int(floor_small(xl[r] - 0.5)) + 1, q1 = int(floor_small(xr[r] - 0.5));
    if (q0 > q1) continue;
    // The stride is in bytes, so the row offset is added before the cast to 32-bit pixels.
    auto* row = reinterpret_cast<quint32*>(bits + (j0 + r) * stride);
    std::fill(row + q0, row + q1 + 1, value);
  }
  return true;
}

// Filled convex polygons of `per` corners, shape i's corner k in units
// given by corner(i, k), each in its own colour, in order.
template <class Corner>
bool fill_batch(const char* what, std::size_t n, std::size_t per, const Corner& corner, const std::vector<unsigned>& rgb) {
  const Surface s = target(what);
  if (!s) return false;
  // One mapping serves the whole batch, as frame and image size cannot change during it.
  const Unit_Map m(*s.frame, s.image->width(), s.image->height());
  // Small convex shapes (circles) are filled here, pixel for pixel as the
  // painter would; the rest, and those in doubt, by the painter, in order.
  const QImage::Format fmt = s.image->format();
  // In these three formats a pixel is a 32-bit word with red above green above blue, and an opaque
  // colour has the same value in each. A picture of another format goes through the painter.
  const bool direct = fmt == QImage::Format_RGB32 || fmt == QImage::Format_ARGB32 || fmt == QImage::Format_ARGB32_Premultiplied;
  QRect inner = QRect(1, 1, s.image->width() - 2, s.image->height() - 2);
  // Aligning rounds the clip outwards, so taking one pixel off each side brings `inner` back
  // within it. A shape accepted against `inner` then needs no clipping.
  if (!s.clip.isNull()) inner &= s.clip.toAlignedRect().adjusted(1, 1, -1, -1);
  // bits() first gives the image its own copy if its data is shared, so the pointer is taken once,
  // before the painter opens on the image. Both then write to the same memory, which keeps the
  // shapes in drawing order.
  uchar* bits = direct ? s.image->bits() : nullptr;
  const qsizetype stride = s.image->bytesPerLine();
  // Opened for the first shape that fill_convex() refuses; a batch of small circles may never need
  // it.
  std::unique_ptr<QPainter> painter;
  unsigned brush = 0;
  // Static like the pen and the spare record, so drawing has to stay on one thread.
  static std::vector<QPointF> px;  // kept between calls
  px.resize(per);
  // The primitives of the picture last cleared are filled again in place
  // when there are enough of them.
  Record& record = *s.record;
  Record& spare = spare_record();
  const std::size_t before = record.size();
  // The spare must hold the primitives already in the record plus one for each shape, so `used`
  // cannot run past its end: 3 present and 500 shapes need 503. The limit of 64 keeps moving the
  // present ones cheap.
  const bool reuse = &record != &spare && before <= 64 && spare.size() >= before + n;
  std::size_t used = 0;
  if (reuse) {
    // The present primitives move to the front of the spare, which then becomes the record. Old
    // ones follow from `used` on, ready to be overwritten in order.
    for (std::size_t j = 0; j < before; ++j) spare[j] = std::move(record[j]);
    record.swap(spare);
    spare.clear();
    used = before;
  } else {
    // Without reuse the room is made at once, so the loop does not move the primitives as the
    // record grows.
    record.reserve(before + n);
  }
  const LineType line = pen().line;
  for (std::size_t i = 0; i < n; ++i) {
    // Corners in pixels; a shape with a corner not a number is dropped.
    bool kept = true;
    for (std::size_t k = 0; k < per; ++k) {
      const QPointF u = corner(i, k);
      const float gx = float(u.x()), gy = float(u.y());
      kept &= std::isfinite(u.x()) && std::isfinite(u.y());
      px[k] = QPointF(m.x(gx), m.y(gy));
    }
    // A dropped shape takes no primitive, so `used` can end below `before + n`; its colour is
    // passed over too, since rgb[i] goes by shape number.
    if (!kept) continue;
    Primitive& rec = reuse ? record[used++] : record.emplace_back();
    // Has to come before the fields are set, since it may replace the whole primitive by a new
    // one.
    if (reuse) reuse_for_fill(rec);
    rec.kind = Primitive::Kind::Polygon;
    rec.rgb = rgb[i];
    rec.line = line;
    rec.clip = s.clip;
    rec.filled = true;
    rec.width = 0;  // no outline of its own
    // assign() writes into the memory the old primitive's points already had, if there is enough.
    rec.points.assign(px.begin(), px.end());
    // The pixel value of colour(rgb) in the picture: opaque 0xAARRGGBB.
    const quint32 value = 0xff000000u | (rgb[i] & 0xffu) << 16 | (rgb[i] & 0xff00u) | (rgb[i] >> 16 & 0xffu);
    // The shape is in the record by now whichever way it is painted. A red of 0x0000ff arrives
    // here as the pixel value 0xffff0000.
    if (direct && fill_convex(px.data(), per, inner, value, bits, stride)) continue;
    if (!painter) {
      painter = std::make_unique<QPainter>(s.image);
      painter->setRenderHint(QPainter::Antialiasing, false);
      if (!s.clip.isNull()) painter->setClipRect(s.clip);
      painter->setPen(Qt::NoPen);
      painter->setBrush(colour(brush = rgb[i]));
    }
    // The brush is changed when the colour does, which saves work in runs of one colour.
    if (brush != rgb[i]) painter->setBrush(colour(brush = rgb[i]));
    painter->drawPolygon(px.data(), int(per), Qt::WindingFill);
  }
  // Ends the painter, if one was opened, before the canvas is shown.
  painter.reset();
  // Old primitives beyond the last one refilled belong to the previous picture and would be
  // replayed with this one.
  if (reuse) record.erase(record.begin() + std::ptrdiff_t(used), record.end());
  show(s);
  return true;
}

}  // namespace

bool fill_polygon_batch(const std::vector<QPointF>& corners, std::size_t per, const std::vector<unsigned>& rgb) {
  const std::size_t n = rgb.size();
  // The corners lie shape after shape: with `per` 4, corner 1 of shape 2 is at index 9. The exact
  // count keeps that index within the vector.
  if (per < 3 || corners.size() != n * per) return set_error("fill_polygon_batch: corners and colours differ in count"), false;
  return fill_batch("fill_polygon_batch", n, per, [&](std::size_t i, std::size_t k) { return corners[i * per + k]; }, rgb);
}

bool fill_polygon_batch(const std::vector<float>& x, const std::vector<float>& y, const std::vector<QPointF>& shape,
                        const std::vector<unsigned>& rgb) {
  const std::size_t n = rgb.size();
  if (shape.size() < 3 || x.size() != n || y.size() != n) return set_error("fill_polygon_batch: centres and colours differ in count"), false;
  // `shape` holds offsets from each centre in graphics units, so it is stretched along with the
  // axes where x and y have different scales.
  return fill_batch("fill_polygon_batch", n, shape.size(),
                    [&](std::size_t i, std::size_t k) { return shape[k] + QPointF(x[i], y[i]); }, rgb);
}

bool draw_runs(const std::vector<std::vector<QPointF>>& runs) {
  const Surface s = target("draw_runs");
  if (!s) return false;
  // The runs are converted and recorded first and then drawn in a single paint(), which gives one
  // repaint for the lot. Runs of fewer than two points, or with a bad one, are left out of both.
  std::vector<std::vector<QPointF>> all;
  std::vector<QPointF> px;
  for (const std::vector<QPointF>& run : runs) {
    if (run.size() < 2 || !to_pixels(s, run, px)) continue;
    add(s, Primitive::Kind::Lines).points = px;
    all.push_back(px);
  }
  paint(s, [&](QPainter& p) {
    for (const std::vector<QPointF>& r : all) p.drawPolyline(r.data(), int(r.size()));
  });
  return true;
}

// Replays a record in the order drawn, so later primitives cover earlier ones as they did in the
// picture. Each carries its own pen and clip; the present pen has no influence.
void paint_record(QPainter& painter, const Record& record) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const Primitive& p : record) {
    if (p.clip.isNull()) painter.setClipping(false);
    else painter.setClipRect(p.clip);
    set_pen(painter, p.rgb, p.line, p.filled, p.width);
    switch (p.kind) {
      case Primitive::Kind::Clear:
        // A clear of the whole picture is never recorded, as IGrAreaClear() empties the record
        // instead. A recorded one therefore has its rectangle in `clip`.
        if (!p.clip.isNull()) painter.fillRect(p.clip, Qt::white);
        break;
      case Primitive::Kind::Lines:
        if (p.points.size() >= 2) painter.drawPolyline(p.points.data(), int(p.points.size()));
        break;
      case Primitive::Kind::Rectangle:
        if (p.points.size() == 2) painter.drawRect(QRectF(p.points[0], p.points[1]));
        break;
      case Primitive::Kind::Polygon:
        // Must follow set_pen(), which turns width 0 into a one-pixel outline.
        if (p.width <= 0) painter.setPen(Qt::NoPen);
        painter.drawPolygon(p.points.data(), int(p.points.size()));
        break;
      case Primitive::Kind::Markers: {
        // `size` is half the height of the cross and `stretch` its width over its height: size 4
        // and stretch 0.5 give arms of 2 pixels sideways and 4 up and down.
        const double hx = p.size * p.stretch, hy = p.size;
        for (const QPointF& c : p.points) {
          painter.drawLine(c + QPointF(-hx, 0), c + QPointF(hx, 0));
          painter.drawLine(c + QPointF(0, -hy), c + QPointF(0, hy));
        }
        break;
      }
      case Primitive::Kind::Text: {
        if (p.points.empty()) break;
        const QFont font = Pen::font_of(p.font, int(std::lround(p.size)), p.style);
        const QString t = QString::fromStdString(p.text);
        painter.save();
        painter.setFont(font);
        const double w = QFontMetricsF(font).horizontalAdvance(t);
        const double shift = p.align == TextAlign::Right ? -w : p.align == TextAlign::Centre ? -w / 2 : 0;
        // Transforms act on the text in reverse order: it is scaled along its own baseline, then
        // turned, then moved to its base point. The scale acts on `shift` too, so the shift is
        // taken from the unstretched width.
        painter.translate(p.points[0]);
        // Qt turns clockwise for a positive angle, the record counts counter-clockwise, hence the
        // minus sign.
        if (p.angle != 0) painter.rotate(-p.angle);
        if (p.stretch != 1) painter.scale(p.stretch, 1);
        painter.drawText(QPointF(shift, 0), t);
        painter.restore();
        break;
      }
      case Primitive::Kind::Image:
        if (p.points.size() == 2) painter.drawImage(QRectF(p.points[0], p.points[1]), p.image);
        break;
    }
  }
  painter.restore();
}

bool selected_surface(const char* what, const QImage*& image, const Record*& record) {
  const Surface s = target(what);
  // Both pointers come back null on failure. They are borrowed from the selected surface and must
  // not be kept past its life.
  image = s.image;
  record = s.record;
  return bool(s);
}

FillStyle fill_style() { return pen().fill; }

float char_height_units() {
  const Surface s = target("char_height_units");
  if (!s) return 0;
  const double span = s.frame->uy2 - s.frame->uy1;
  // A relative size is already a share of the area: 0.05 on an axis of 200 units gives 10. The
  // other branch first turns the font's line height into such a share, so 15 pixels in an area of
  // 300 give 10 as well.
  if (pen().char_height > 0) return float(pen().char_height * span);
  return float(QFontMetricsF(pen().font).height() / area_rect(s).height() * span);
}

const char* font_family(int family) {
  static const char* families[] = {"Liberation Mono", "Liberation Sans", "Liberation Serif", "DejaVu Sans"};
  // Families 101 to 104 map to entries 0 to 3, and a number outside takes the nearest one. The
  // clamp keeps the index in range for numbers that did not pass through WGrTextFont().
  return families[std::clamp(family, 101, 104) - 101];
}
}  // namespace detail

bool IGrColourN(unsigned rgb) {
  // The top byte must be 0. A refused value leaves the pen's colour as it was.
  if (rgb > 0xffffffu) return set_error("IGrColourN: not an RGB value"), false;
  pen().rgb = rgb;
  return true;
}

long colour_number(const std::string& name) {
  struct Named {
    const char* name;
    unsigned rgb;  // 0x00BBGGRR
  };
  static const Named table[] = {
      {"black", 0x000000},   {"silver", 0xc0c0c0}, {"gray", 0x808080},  {"grey", 0x808080},
      {"white", 0xffffff},   {"maroon", 0x000080}, {"red", 0x0000ff},   {"purple", 0x800080},
      {"fuchsia", 0xff00ff}, {"magenta", 0xff00ff}, {"green", 0x008000}, {"lime", 0x00ff00},
      {"olive", 0x008080},   {"yellow", 0x00ffff}, {"navy", 0x800000},  {"blue", 0xff0000},
      {"teal", 0x808000},    {"aqua", 0xffff00},   {"cyan", 0xffff00},
  };
  // Case and surrounding blanks do not matter: " Red " finds "red" and returns 0x0000ff, that is
  // 255.
  const std::string key = text::lower(text::strip(name));
  for (const Named& n : table)
    if (key == n.name) return long(n.rgb);
  // Not 0, which is black; IGrColour() therefore tests for a negative number.
  return -1;
}

bool IGrColour(const std::string& name) {
  const long rgb = colour_number(name);
  if (rgb < 0) return set_error("IGrColour: no colour named \"" + name + "\""), false;
  pen().rgb = unsigned(rgb);
  return true;
}

void IGrLineType(LineType t) { pen().line = t; }
void IGrFillPattern(FillStyle f) {
  pen().fill = f;
  // Keeps the two fill settings in step. Density and hatch angle are left alone for the next
  // hatched fill.
  pen().fill_code = f == FillStyle::Solid ? FillCode::Solid : FillCode::Outline;
}

bool IGrAreaClear() {
  const Surface s = target("IGrAreaClear");
  if (!s) return false;
  // With no area set, nothing drawn before can still show, so the record is emptied and does not
  // grow from frame to frame. The clip rectangle is not applied: a clear covers the whole drawing
  // area.
  if (s.area.isNull()) {
    s.image->fill(Qt::white);
    clear_record(*s.record);
  } else {
    // The painter is a temporary that ends with this statement, well before show().
    QPainter(s.image).fillRect(s.area, Qt::white);
    // add() has filled in the pen's clip; it is replaced by the area, which is what was really
    // painted and what paint_record() will fill.
    add(s, Primitive::Kind::Clear).clip = s.area;
  }
  show(s);
  return true;
}

bool IGrMoveTo(float x, float y) {
  if (!finite({x, y})) return false;
  // Kept in graphics units and converted when a line is drawn, so a frame changed in between moves
  // the start of that line. No surface is needed here.
  pen().x = x, pen().y = y;
  return true;
}

bool IGrLineTo(float x, float y) {
  const Surface s = target("IGrLineTo");
  if (!s || !finite({x, y})) return false;
  const QPointF a = s.at(pen().x, pen().y), b = s.at(x, y);
  // The current point advances as for a drawn line, so repeating the same IGrMoveTo() and
  // IGrLineTo() calls takes a whole overlay chain away again.
  if (pen().overlay) {
    pen().x = x, pen().y = y;
    return toggle_overlay(s, Primitive::Kind::Lines, {a, b});
  }
  add(s, Primitive::Kind::Lines).points = {a, b};
  paint(s, [&](QPainter& p) { p.drawLine(a, b); });
  pen().x = x, pen().y = y;
  return true;
}

bool IGrRectangle(float x1, float y1, float x2, float y2) {
  const Surface s = target("IGrRectangle");
  if (!s || !finite({x1, y1, x2, y2})) return false;
  const QRectF r = QRectF(s.at(x1, y1), s.at(x2, y2)).normalized();
  if (pen().overlay) return toggle_overlay(s, Primitive::Kind::Rectangle, {r.topLeft(), r.bottomRight()});
  // A Rectangle in the record has no hatch of its own when replayed, so a hatched one is kept as a
  // polygon and its separate lines.
  if (pen().fill_code == FillCode::Hatched) return fill_shape(s, {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
  Primitive& rec = add(s, Primitive::Kind::Rectangle);
  rec.points = {r.topLeft(), r.bottomRight()};
  rec.filled = pen().fill == FillStyle::Solid;
  paint(s, [&](QPainter& p) { p.drawRect(r); });
  return true;
}

bool IGrPolyLine(const std::vector<float>& x, const std::vector<float>& y) {
  const Surface s = target("IGrPolyLine");
  if (!s) return false;
  if (x.size() != y.size()) return set_error("IGrPolyLine: x and y differ in length"), false;
  std::vector<QPointF> run;
  run.reserve(x.size());
  // Draws and records the points gathered so far, then starts again. A point alone between two
  // gaps makes no line and is dropped.
  const auto flush = [&](QPainter& p) {
    if (run.size() >= 2) {
      p.drawPolyline(run.data(), int(run.size()));
      add(s, Primitive::Kind::Lines).points = run;
    }
    run.clear();
  };
  paint(s, [&](QPainter& p) {
    p.setBrush(Qt::NoBrush);
    // A value that is not finite is a gap: y of 1, 2, NaN, 4, 5, 6 gives one line of two points
    // and one of three.
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!std::isfinite(x[i]) || !std::isfinite(y[i])) flush(p);
      else run.push_back(s.at(x[i], y[i]));
    }
    // The last run has no gap after it to end it.
    flush(p);
  });
  return true;
}

namespace {

// Crosses of half-width hx and half-height hy pixels centred on the points.
bool draw_markers(const char* what, const std::vector<float>& x, const std::vector<float>& y,
                  std::function<void(const Surface&, double&, double&)> half) {
  const Surface s = target(what);
  if (!s) return false;
  if (x.size() != y.size()) return set_error(std::string(what) + ": x and y differ in length"), false;
  double hx = 1, hy = 1;
  // The callback works out the size because that may depend on the surface. It must leave hy above
  // 0, as `stretch` divides by it; both callers keep it at 0.5 or more.
  half(s, hx, hy);
  Primitive& rec = add(s, Primitive::Kind::Markers);
  rec.size = hy;
  rec.stretch = hx / hy;
  rec.points.reserve(x.size());
  // Points that are not finite are left out, and the strokes are built from the recorded points,
  // so picture and record show the same markers.
  for (std::size_t i = 0; i < x.size(); ++i)
    if (std::isfinite(x[i]) && std::isfinite(y[i])) rec.points.push_back(s.at(x[i], y[i]));
  std::vector<QLineF> strokes;
  strokes.reserve(2 * rec.points.size());
  for (const QPointF& q : rec.points) {
    strokes.emplace_back(q + QPointF(-hx, 0), q + QPointF(hx, 0));
    strokes.emplace_back(q + QPointF(0, -hy), q + QPointF(0, hy));
  }
  paint(s, [&](QPainter& p) { p.drawLines(strokes.data(), int(strokes.size())); });
  return true;
}

}  // namespace

bool IGrMarkers(const std::vector<float>& x, const std::vector<float>& y, int size) {
  return draw_markers("IGrMarkers", x, y, [size](const Surface&, double& hx, double& hy) {
    // `size` is the full width in pixels: 5 gives arms of 2.5, and 0 or less counts as 1.
    hx = hy = std::max(1, size) / 2.0;
  });
}

namespace detail {
// A character cell of the current font: a relative character size is a share
// of the drawing area, a font given in pixels its own line height and average
// character width.
bool character_markers(const std::vector<float>& x, const std::vector<float>& y) {
  return draw_markers("IPgMarkerPlot", x, y, [](const Surface& s, double& hx, double& hy) {
    const QRectF area = area_rect(s);
    const QFontMetricsF own(pen().font);
    // Height and width fall back on the font separately, so a relative height with width 0 takes
    // the average character width of the pen's font. A height of 0.05 in an area of 400 pixels is
    // a cell of 20 and hy = 10.
    const double h = pen().char_height > 0 ? pen().char_height * area.height() : own.height();
    const double w = pen().char_width > 0 ? pen().char_width * area.width() : own.averageCharWidth();
    hx = std::max(0.5, w / 2);
    hy = std::max(0.5, h / 2);
  });
}
}  // namespace detail

bool IGrClipRectangle(float x1, float y1, float x2, float y2) {
  if (!finite({x1, y1, x2, y2})) return false;
  Pen& p = pen();
  // Takes effect on what is drawn from now on, as target() converts the corners for each call. An
  // open overlay shape drawn under another clip no longer matches and is not removed by drawing it
  // again.
  p.clipped = true;
  p.cx1 = x1, p.cy1 = y1, p.cx2 = x2, p.cy2 = y2;
  return true;
}

void IGrClipOff() { pen().clipped = false; }

bool WGrTextFont(int family, int height) {
  if (family < 101 || family > 104) return set_error("WGrTextFont: no font family " + std::to_string(family)), false;
  pen().family = family;
  pen().height = std::max(1, height);
  pen().font = Pen::font_of(family, height, pen().text_style);
  // Sizes of 0 hand control back to the height in pixels; left as they were, text_font() would go
  // on using the relative size.
  pen().char_width = pen().char_height = 0;
  return true;
}

bool WGrTextFont(int family, int style, float width, float height) {
  if (family != 0 && (family < 101 || family > 104))
    return set_error("WGrTextFont: no font family " + std::to_string(family)), false;
  if (style < 0 || style > 15) return set_error("WGrTextFont: no font style " + std::to_string(style)), false;
  // The negated test refuses NaN as well. Height 0 is not allowed because it marks a font given in
  // pixels, while width 0 means letters are not stretched.
  if (!(width >= 0 && width <= 1 && height > 0 && height <= 1))
    return set_error("WGrTextFont: a character size outside the drawing area"), false;
  // Family 0 keeps the present one. The pixel height stays as it was too; text_font() derives the
  // real size from the area at each use.
  if (family != 0) pen().family = family;
  pen().text_style = style;
  pen().font = Pen::font_of(pen().family, pen().height, style);
  pen().char_width = width;
  pen().char_height = height;
  return true;
}

namespace {

// The font of a text on the surface, and its horizontal scale: a relative
// character size is the cell height and the average character width in
// fractions of the drawing area.
QFont text_font(const Surface& s, double& stretch, double& pixel_size) {
  stretch = 1;
  if (pen().char_height <= 0) {
    pixel_size = pen().height;
    return pen().font;
  }
  const QRectF area = area_rect(s);
  // Measured at 100 pixels to learn how tall a line is for each pixel of font size. If that is
  // 1.15, a height of 0.05 in an area of 460 pixels asks for a cell of 23 and gives a font of 20
  // pixels.
  const double cell_per_pixel = QFontMetricsF(Pen::font_of(pen().family, 100)).height() / 100;
  const int px = std::max(1, int(std::lround(pen().char_height * area.height() / cell_per_pixel)));
  const QFont f = Pen::font_of(pen().family, px, pen().text_style);
  const double average = QFontMetricsF(f).averageCharWidth();
  // An average width of 10 pixels where 15 are wanted gives a stretch of 1.5. The limits of a
  // quarter and four times keep letters readable, so the exact width is not always met.
  if (pen().char_width > 0 && average > 0) stretch = std::clamp(pen().char_width * area.width() / average, 0.25, 4.0);
  pixel_size = px;
  return f;
}

}  // namespace

namespace {

// The white box behind an opaque text: its advance by the font's height,
// turned with the text about its base point.
void opaque_box(const Surface& s, const QFont& font, const QString& t, double stretch, QPointF base, TextAlign align,
                double angle) {
  const QFontMetricsF fm(font);
  const double w = fm.horizontalAdvance(t) * stretch;
  const double x0 = align == TextAlign::Right ? -w : align == TextAlign::Centre ? -w / 2 : 0;
  const double rad = angle * M_PI / 180, c = std::cos(rad), sn = std::sin(rad);
  std::vector<QPointF> box;
  // Corners in the text's own axes, y down from the baseline, then turned counter-clockwise. At 90
  // degrees the point (w, 0) goes to (0, -w), straight up from the base.
  for (const QPointF& k : {QPointF(x0, fm.descent()), QPointF(x0 + w, fm.descent()), QPointF(x0 + w, -fm.ascent()),
                           QPointF(x0, -fm.ascent())})
    box.push_back(base + QPointF(k.x() * c + k.y() * sn, -k.x() * sn + k.y() * c));
  Primitive& rec = add(s, Primitive::Kind::Polygon);
  rec.rgb = 0xffffff;
  rec.filled = true;
  rec.width = 0;
  rec.points = box;
  // Painted without paint(), so the box does not appear alone on screen: the text that follows
  // brings the one repaint.
  QPainter p(s.image);
  if (!s.clip.isNull()) p.setClipRect(s.clip);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPolygon(box.data(), int(box.size()));
}

bool draw_text(const char* what, float x, float y, const std::string& text, TextAlign align, VAlign valign,
               double angle) {
  const Surface s = target(what);
  if (!s || !finite({x, y})) return false;
  const QPointF q = s.at(x, y);
  double stretch = 1, pixel_size = 0;
  const QFont font = text_font(s, stretch, pixel_size);
  const QString t = QString::fromStdString(text);
  const QFontMetricsF fm(font);
  // A vertical alignment moves the base point across the text's direction.
  const double rise = valign == VAlign::Top ? fm.ascent() : valign == VAlign::Centre ? (fm.ascent() - fm.descent()) / 2
                      : valign == VAlign::Bottom ? -fm.descent() : 0;
  const double rad = angle * M_PI / 180;
  // At 0 degrees the shift is straight down by `rise`; at 90 it is to the right, which is down for
  // text that reads upwards. With ascent 16 and descent 4, Top shifts by 16, Centre by 6 and
  // Bottom by -4.
  const QPointF base = q + QPointF(std::sin(rad) * rise, std::cos(rad) * rise);
  // Goes before the text in picture and record alike, or the white box would cover the letters.
  if (pen().text_style & 8) opaque_box(s, font, t, stretch, base, align, angle);
  Primitive& rec = add(s, Primitive::Kind::Text);
  rec.points = {base};
  rec.size = pixel_size;
  rec.stretch = stretch;
  // The width in whole pixels before stretching.
  rec.advance = QFontMetrics(font).horizontalAdvance(t);
  rec.font = pen().family;
  rec.text = text;
  rec.align = align;
  rec.vertical = angle == 90;
  rec.angle = angle;
  rec.style = pen().text_style;
  paint(s, [&](QPainter& p) {
    // Replaces the pen's font set by paint(), which does not know the size worked out from the
    // area.
    p.setFont(font);
    const double w = p.fontMetrics().horizontalAdvance(t);
    const double shift = align == TextAlign::Right ? -w : align == TextAlign::Centre ? -w / 2 : 0;
    p.translate(base);
    if (angle != 0) p.rotate(-angle);
    if (stretch != 1) p.scale(stretch, 1);
    p.drawText(QPointF(shift, 0), t);
  });
  return true;
}

}  // namespace

bool WGrTextString(float x, float y, const std::string& text, TextAlign align, bool vertical) {
  // Passes its own angle, so the one set with text_angle() does not apply here.
  return draw_text("WGrTextString", x, y, text, align, VAlign::Base, vertical ? 90 : 0);
}

void drawing_hold(bool on) {
  const bool was = pen().hold;
  pen().hold = on;
  // Acts when a hold really ends. Holds are not counted: one call with false ends them however
  // often true was given.
  if (was && !on) {
    Window* w = find_window(state().selected);
    if (w && w->canvas) w->canvas->repaint_now();
    // Other windows may have been selected and drawn on during the hold, so they are repainted
    // too, after the selected one.
    for (auto& [h, win] : state().windows)
      if (win.canvas && h != state().selected) win.canvas->repaint_now();
  }
}

void overlay_drawing(bool on) { pen().overlay = on; }
bool overlay_drawing() { return pen().overlay; }

Picture shown_picture(int handle) {
  Window* w = find_window(handle);
  if (!w || !w->canvas) return {};
  return to_picture(w->canvas->shown());
}

long picture_pixel(int handle, int px, int py) {
  Window* w = find_window(handle);
  if (!w || !w->canvas) return -1;
  const QImage& img = w->canvas->picture();
  if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) return -1;
  const QRgb c = img.pixel(px, py);
  // Packed 0x00BBGGRR like the pen's colour, so a pure red pixel reads 255. The -1 above cannot be
  // mistaken for a colour.
  return long(qRed(c)) | long(qGreen(c)) << 8 | long(qBlue(c)) << 16;
}

// ---- Bitmaps

bool IGrSelect(SelectKind kind, int handle) {
  State& st = state();
  if (kind == SelectKind::Window) return WindowSelect(handle);
  // A failed call leaves the earlier selection in force.
  if (!st.bitmaps.count(handle)) {
    set_error("IGrSelect: no bitmap " + std::to_string(handle));
    return false;
  }
  st.selected_bitmap = handle;
  return true;
}

int selected_bitmap() { return state().selected_bitmap; }

int WBitmapCreate(int width, int height) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    set_error("WBitmapCreate: a size of " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels is outside 1 to 16384");
    return 0;
  }
  // QImage reports a failed allocation by being null, not by an exception. The format is one that
  // fill_batch() can write to directly.
  QImage img(width, height, QImage::Format_RGB32);
  if (img.isNull()) {
    set_error("WBitmapCreate: no memory for the bitmap");
    return 0;
  }
  // A new QImage has undefined contents, so it has to be filled.
  img.fill(Qt::white);
  State& st = state();
  // Numbers count up and are not given out again, so the number of a destroyed bitmap does not
  // come to mean a new one.
  const int h = st.next_bitmap++;
  st.bitmaps[h].picture = std::move(img);
  return h;
}

bool WBitmapDestroy(int bitmap) {
  State& st = state();
  if (!st.bitmaps.erase(bitmap)) {
    set_error("WBitmapDestroy: no bitmap " + std::to_string(bitmap));
    return false;
  }
  // Drawing goes back to the selected window; target() would otherwise fail on the missing number.
  if (st.selected_bitmap == bitmap) st.selected_bitmap = 0;
  return true;
}

bool WBitmapPut(int bitmap, int mode) {
  State& st = state();
  auto it = st.bitmaps.find(bitmap);
  // The selected bitmap is refused because it would be source and destination at once.
  if (it == st.bitmaps.end() || mode != 0 || st.selected_bitmap == bitmap) {
    set_error("WBitmapPut: no bitmap " + std::to_string(bitmap) + ", a mode other than 0, or the bitmap is selected");
    return false;
  }
  const Surface s = target("WBitmapPut");
  if (!s) return false;
  const Bitmap& b = it->second;
  // Copied to the top left corner at its own size; neither clip rectangle nor drawing area
  // applies.
  QPainter(s.image).drawImage(0, 0, b.picture);
  // The bitmap covers the whole picture, so nothing in the old record can still show and its own
  // record takes that place.
  if (b.picture.width() >= s.image->width() && b.picture.height() >= s.image->height()) {
    *s.record = b.record;
  } else {
    const QRectF r(0, 0, b.picture.width(), b.picture.height());
    // A smaller bitmap hides just its own rectangle: the clear blanks what was recorded there, and
    // the copied primitives are cut to the same rectangle.
    Primitive& c = add(s, Primitive::Kind::Clear);
    c.clip = r;
    // Copied by value, since the bitmap keeps its own record for the next put.
    for (Primitive p : b.record) {
      p.clip = p.clip.isNull() ? r : p.clip & r;
      s.record->push_back(std::move(p));
    }
  }
  show(s);
  return true;
}

int WBitmapGet() {
  const Surface s = target("WBitmapGet");
  if (!s) return 0;
  State& st = state();
  const int h = st.next_bitmap++;
  // Takes picture and record but not the frame: units in the new bitmap start from the default
  // frame.
  Bitmap& b = st.bitmaps[h];
  b.picture = s.image->copy();
  b.record = *s.record;
  return h;
}

}  // namespace wkit

// ---- Colours, widths, fills, shapes, markers, text and images beyond the
// basic primitives.

#include <QImageReader>

#include "lib/maths/strings/fortran_io.h"

namespace wkit {

using namespace detail;

bool colour_model(ColourModel model) {
  if (model != ColourModel::Palette && model != ColourModel::Rgb) return set_error("colour_model: not 8 or 24"), false;
  pen().model = model;
  return true;
}
ColourModel colour_model() { return pen().model; }

bool palette_set(int entry, unsigned rgb) {
  if (entry < 0 || entry > 255 || rgb > 0xffffffu)
    return set_error("palette_set: entry " + std::to_string(entry) + " is outside 0-255 or not an RGB value"), false;
  // Drawing in a colour picked earlier does not change, as palette_colour() copies the value into
  // the pen.
  pen().palette[entry] = rgb;
  return true;
}

long palette_entry(int entry) { return entry < 0 || entry > 255 ? -1 : long(pen().palette[entry]); }

bool palette_colour(int entry) {
  if (entry < 0 || entry > 255) return set_error("palette_colour: no palette entry " + std::to_string(entry)), false;
  // The entry's colour is copied, so the pen does not follow later changes to the palette.
  pen().rgb = pen().palette[entry];
  return true;
}

unsigned current_colour() { return pen().rgb; }

bool line_width(int pixels) {
  if (pixels < 1 || pixels > 50) return set_error("line_width: " + std::to_string(pixels) + " is outside 1-50"), false;
  pen().width = pixels;
  return true;
}
int line_width() { return pen().width; }

bool line_type_of(int code, LineType& line) {
  if (code < 0 || code > 4) return set_error("line_type_of: no line type " + std::to_string(code)), false;
  // The codes are the LineType numbers themselves. On an error `line` is left unchanged.
  line = LineType(code);
  return true;
}

bool line_setting(int setting) {
  if (setting < 1 || setting > 3) return set_error("line_setting: no line setting " + std::to_string(setting)), false;
  pen().width = setting == 1 ? 1 : setting == 2 ? 2 : 3;
  return true;
}

bool fill_code_of(int code, FillCode& fill) {
  // Just these four codes are known; any other is refused and leaves `fill` unchanged.
  switch (code) {
    case 0: fill = FillCode::Outline; return true;
    case 2: fill = FillCode::Hatched; return true;
    case 4: fill = FillCode::Solid; return true;
    case 10: fill = FillCode::ByPlot; return true;
    default: return set_error("fill_code_of: no fill code " + std::to_string(code)), false;
  }
}

bool IGrFillPattern(FillCode fill, int density, HatchAngle angle) {
  if (density < 1 || density > 5 || int(angle) < 0 || int(angle) > 3)
    return set_error("IGrFillPattern: density " + std::to_string(density) + " or angle " + std::to_string(int(angle)) +
                     " out of range"), false;
  pen().fill_code = fill;
  pen().density = density;
  pen().hatch = angle;
  // Functions that look at `fill` know outline and solid alone, so ByPlot counts as solid for them
  // and Hatched as outline. The hatch itself is drawn by fill_shape() from `fill_code`.
  pen().fill = fill == FillCode::Solid || fill == FillCode::ByPlot ? FillStyle::Solid : FillStyle::Outline;
  return true;
}
FillCode fill_code() { return pen().fill_code; }

namespace {

// A closed shape in pixels in the current fill: outline, solid or hatched.
bool fill_shape(const Surface& s, std::vector<QPointF> poly) {
  const FillCode fc = pen().fill_code;
  const bool solid = fc == FillCode::Solid || fc == FillCode::ByPlot;
  // `rec` must be finished before the hatch lines are added below, as they may move the record's
  // primitives.
  Primitive& rec = add(s, Primitive::Kind::Polygon);
  rec.points = poly;
  rec.filled = solid;
  std::vector<QLineF> hatch;
  if (fc == FillCode::Hatched) {
    hatch = hatch_lines(poly, hatch_degrees(pen().hatch), hatch_gap(pen().density));
    // Each hatch line is recorded as a line of its own, so replaying the record needs no knowledge
    // of hatching.
    for (const QLineF& l : hatch) add(s, Primitive::Kind::Lines).points = {l.p1(), l.p2()};
  }
  paint(s, [&](QPainter& p) {
    // paint() chose its brush from `fill`; here `fill_code` decides, the same setting the record
    // was given.
    p.setBrush(solid ? QBrush(colour(pen().rgb)) : QBrush(Qt::NoBrush));
    p.drawPolygon(poly.data(), int(poly.size()));
    if (!hatch.empty()) p.drawLines(hatch.data(), int(hatch.size()));
  });
  return true;
}

}  // namespace

bool IGrPolygon(const std::vector<float>& x, const std::vector<float>& y) {
  const Surface s = target("IGrPolygon");
  if (!s) return false;
  if (x.size() != y.size() || x.size() < 3) return set_error("IGrPolygon: fewer than three corners, or x and y differ in length"), false;
  std::vector<QPointF> poly;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Corners are all checked and converted before anything is drawn, so one bad value leaves
    // picture and record untouched. The painter closes the shape; the first corner need not be
    // repeated.
    if (!finite({x[i], y[i]})) return false;
    poly.push_back(s.at(x[i], y[i]));
  }
  return fill_shape(s, std::move(poly));
}

bool IGrTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
  return IGrPolygon({x1, x2, x3}, {y1, y2, y3});
}

bool IGrCircle(float x, float y, float r) {
  const Surface s = target("IGrCircle");
  if (!s || !finite({x, y, r})) return false;
  if (r < 0) return set_error("IGrCircle: a negative radius"), false;
  const QPointF c = s.at(x, y);
  // The radius is measured along x and used for both directions, so the circle stays round on
  // screen even where the y axis has another scale.
  const double pr = std::abs(s.at(x + r, y).x() - c.x());
  // About two sides for each pixel of radius: 10 pixels give 20 sides, 3 are raised to 12 and 100
  // are held at 180.
  const int n = std::clamp(int(pr * 2), 12, 180);
  std::vector<QPointF> poly;
  for (int k = 0; k < n; ++k) poly.emplace_back(c.x() + pr * std::cos(2 * M_PI * k / n), c.y() + pr * std::sin(2 * M_PI * k / n));
  return fill_shape(s, std::move(poly));
}

bool IGrArrow(float x1, float y1, float x2, float y2, int style, float head) {
  const Surface s = target("IGrArrow");
  if (!s || !finite({x1, y1, x2, y2, head})) return false;
  if (style != 1 && style != 2) return set_error("IGrArrow: no arrow style " + std::to_string(style)), false;
  const QPointF a = s.at(x1, y1), b = s.at(x2, y2);
  const QRectF ar = area_rect(s);
  // `head` is a fraction of the area's diagonal: 0.02 in an area of 300 x 400 pixels gives barbs
  // of 10.
  const double len = head * std::hypot(ar.width(), ar.height());
  const QLineF shaft(a, b);
  // The direction from the tip back to the tail; the barbs open 0.4 radians, about 23 degrees, to
  // either side of it. When both ends coincide atan2 gives 0 and the arrow points left.
  const double ang = std::atan2(a.y() - b.y(), a.x() - b.x());
  const QPointF h1 = b + QPointF(len * std::cos(ang + 0.4), len * std::sin(ang + 0.4));
  const QPointF h2 = b + QPointF(len * std::cos(ang - 0.4), len * std::sin(ang - 0.4));
  if (pen().overlay) {
    // Shaft and head are two overlay shapes, and drawing the same arrow again removes both. In the
    // overlay a head is open lines for either style.
    toggle_overlay(s, Primitive::Kind::Lines, {a, b});
    return toggle_overlay(s, Primitive::Kind::Lines, {h1, b, h2});
  }
  add(s, Primitive::Kind::Lines).points = {a, b};
  if (style == 1) {
    add(s, Primitive::Kind::Lines).points = {h1, b, h2};
  } else {
    Primitive& p = add(s, Primitive::Kind::Polygon);
    p.points = {h1, b, h2};
    p.filled = true;
  }
  paint(s, [&](QPainter& p) {
    p.drawLine(shaft);
    const QPointF hp[3] = {h1, b, h2};
    if (style == 1) p.drawPolyline(hp, 3);
    else p.setBrush(colour(pen().rgb)), p.drawPolygon(hp, 3);
  });
  return true;
}

bool marker_of(int code, Marker& marker) {
  switch (code) {
    case 0: case 1: case 221: case 222: case 223: case 224: case 225: case 226: case 227: case 33667:
      // The enumerators carry the codes themselves, so a code that passed the list is simply cast.
      marker = Marker(code);
      return true;
    default: return set_error("marker_of: no marker code " + std::to_string(code)), false;
  }
}

bool marker_symbols(const std::vector<float>& x, const std::vector<float>& y, Marker marker) {
  const Surface s = target("marker_symbols");
  if (!s) return false;
  if (x.size() != y.size()) return set_error("marker_symbols: x and y differ in length"), false;
  const QRectF area = area_rect(s);
  const QFontMetricsF own(pen().font);
  const double h = (pen().char_height > 0 ? pen().char_height * area.height() : own.height()) / 2;
  const double w = (pen().char_width > 0 ? pen().char_width * area.width() : own.averageCharWidth()) / 2;
  // Half the smaller side of the character cell, so the symbol fits inside it, but at least one
  // pixel.
  const double r = std::max(1.0, std::min(h, w));
  // Leaves before the pen is altered, so nothing has to be put back.
  if (marker == Marker::Plus) {
    return character_markers(x, y);
  }
  // fill_shape() takes its fill from the pen, so the pen is changed for the loop and restored
  // after it. A return added in between would leave the caller with the wrong fill and drawing on
  // hold.
  const FillCode keep = pen().fill_code;
  const FillStyle keep_style = pen().fill;
  const bool filled = marker == Marker::FilledSquare || marker == Marker::FilledCircle ||
                      marker == Marker::FilledTriangle || marker == Marker::Dot;
  pen().fill_code = filled ? FillCode::Solid : FillCode::Outline;
  pen().fill = filled ? FillStyle::Solid : FillStyle::Outline;
  const bool keep_hold = pen().hold;
  // Keeps each marker from repainting the window; the show() at the end does it once, or not at
  // all if the caller was already holding.
  pen().hold = true;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
    const QPointF c = s.at(x[i], y[i]);
    std::vector<QPointF> poly;
    switch (marker) {
      case Marker::Dot:
        poly = {c + QPointF(-1, -1), c + QPointF(1, -1), c + QPointF(1, 1), c + QPointF(-1, 1)};
        break;
      case Marker::Square: case Marker::FilledSquare:
        poly = {c + QPointF(-r, -r), c + QPointF(r, -r), c + QPointF(r, r), c + QPointF(-r, r)};
        break;
      case Marker::Triangle: case Marker::FilledTriangle:
        // Pixel y grows downwards, so -r is the top corner.
        poly = {c + QPointF(0, -r), c + QPointF(r, 0.8 * r), c + QPointF(-r, 0.8 * r)};
        break;
      case Marker::Diamond:
        poly = {c + QPointF(0, -r), c + QPointF(r, 0), c + QPointF(0, r), c + QPointF(-r, 0)};
        break;
      case Marker::Circle: case Marker::FilledCircle:
        for (int k = 0; k < 16; ++k) poly.emplace_back(c.x() + r * std::cos(M_PI * k / 8), c.y() + r * std::sin(M_PI * k / 8));
        break;
      case Marker::Cross: {
        add(s, Primitive::Kind::Lines).points = {c + QPointF(-r, -r), c + QPointF(r, r)};
        add(s, Primitive::Kind::Lines).points = {c + QPointF(-r, r), c + QPointF(r, -r)};
        paint(s, [&](QPainter& p) {
          p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
          p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
        });
        // A cross has no closed shape, so it was drawn above and must not reach fill_shape().
        continue;
      }
      case Marker::Plus: break;
    }
    fill_shape(s, std::move(poly));
  }
  pen().fill_code = keep;
  pen().fill = keep_style;
  // Has to be restored before show(), which does nothing while the hold is on.
  pen().hold = keep_hold;
  show(s);
  return true;
}

bool IGrMarker(float x, float y, Marker marker) { return marker_symbols({x}, {y}, marker); }

bool text_style(int code) {
  if (code < 0 || code > 15) return set_error("text_style: no text style " + std::to_string(code)), false;
  pen().text_style = code;
  // The font is built again at once so that measurements with it fit the new style. Bit 8 does not
  // change the font.
  pen().font = Pen::font_of(pen().family, pen().height, code);
  return true;
}
int text_style() { return pen().text_style; }
// An angle that is not finite becomes 0, so draw_text() never computes with one.
void text_angle(float degrees) { pen().text_angle = std::isfinite(degrees) ? degrees : 0; }
float text_angle() { return pen().text_angle; }

bool justification_of(char letter, TextAlign& align) {
  switch (letter) {
    case 'N': case 'n': case 'L': case 'l': align = TextAlign::Left; return true;
    case 'C': case 'c': align = TextAlign::Centre; return true;
    case 'R': case 'r': align = TextAlign::Right; return true;
    default: return set_error(std::string("justification_of: no justification \"") + letter + "\""), false;
  }
}

bool text_at(float x, float y, const std::string& text, TextAlign align, VAlign v) {
  return draw_text("text_at", x, y, text, align, v, pen().text_angle);
}

bool real_at(float x, float y, double value, const std::string& format, TextAlign align) {
  const fortran_io::Format f = fortran_io::Format::parse(format);
  if (!f.ok()) return set_error("real_at: the format \"" + format + "\" is not valid: " + f.error()), false;
  // The value is formatted as one list; the first record is drawn, and an empty text if the format
  // gives none.
  const std::vector<std::string> rec = f.write({value});
  return text_at(x, y, rec.empty() ? std::string() : rec[0], align);
}

bool text_extent(const std::string& text, float& width, float& height) {
  const Surface s = target("text_extent");
  if (!s) return false;
  double stretch = 1, px = 0;
  const QFont font = text_font(s, stretch, px);
  const QFontMetricsF fm(font);
  // Stretching widens the text but does not change its height. The text angle is not considered:
  // the size is that of the unturned text.
  const double wpx = fm.horizontalAdvance(QString::fromStdString(text)) * stretch, hpx = fm.height();
  const QRectF area = area_rect(s);
  // A text 50 pixels wide in an area of 500 takes a tenth of the axis, 2 on one from 0 to 20. The
  // sign is dropped, so axes that run backwards give positive sizes too.
  width = float(wpx / area.width() * std::abs(s.frame->ux2 - s.frame->ux1));
  height = float(hpx / area.height() * std::abs(s.frame->uy2 - s.frame->uy1));
  return true;
}

bool IGrLoadImage(const std::string& file, float x1, float y1, float x2, float y2) {
  const Surface s = target("IGrLoadImage");
  if (!s || !finite({x1, y1, x2, y2})) return false;
  QImageReader reader(QString::fromStdString(file));
  const QImage img = reader.read();
  if (img.isNull())
    return set_error("IGrLoadImage: " + file + ": " + reader.errorString().toStdString()), false;
  // Equal x values mean no rectangle was given, and the image then fills the drawing area.
  // Otherwise it is stretched to the rectangle, whatever its own proportions.
  const QRectF r = x1 == x2 ? area_rect(s) : QRectF(s.at(x1, y1), s.at(x2, y2)).normalized();
  Primitive& rec = add(s, Primitive::Kind::Image);
  rec.points = {r.topLeft(), r.bottomRight()};
  rec.image = img.convertToFormat(QImage::Format_RGB32);
  // `rec` is still valid inside the callback because paint() adds nothing to the record.
  paint(s, [&](QPainter& p) { p.drawImage(r, rec.image); });
  return true;
}

int device_info(int item) {
  switch (item) {
    // 210 mm / 25.4 * 600 = 4960.6, rounded to 4961; the 297 mm of the long side give 7015.7, so
    // 7016.
    case 91: return 4961;  // A4 at 600 dpi
    case 92: return 7016;
    case 101:
    case 102: {
      // The size is that of the surface drawing goes to at present, which may be a bitmap or the
      // hardcopy page instead of the window.
      const Surface s = target("device_info");
      if (!s) return -1;
      return item == 101 ? s.image->width() : s.image->height();
    }
    default: return -1;
  }
}

}  // namespace wkit
