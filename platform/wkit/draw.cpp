// 2-D drawing into the picture of the selected window or bitmap.  Drawing is
// not antialiased, so a picture depends on the coordinates only.  Every
// primitive is also kept in the picture's record, which the vector writers
// turn into SVG or PostScript.
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "lib/maths/strings/text_helpers.h"
#include "platform/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {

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

  static QFont font_of(int family, int height) {
    QFont f(QString::fromLatin1(font_family(family)));
    f.setPixelSize(std::max(1, height));
    return f;
  }
};

Pen& pen() {
  static Pen p;
  return p;
}

QColor colour(unsigned rgb) { return QColor(int(rgb & 0xff), int((rgb >> 8) & 0xff), int((rgb >> 16) & 0xff)); }

// Where drawing goes: the selected bitmap, else the selected window's canvas.
struct Surface {
  QImage* image = nullptr;
  Record* record = nullptr;
  const Frame* frame = nullptr;
  Canvas* canvas = nullptr;  // null for a bitmap
  QRectF area;               // the drawing area in pixels; null when it is the whole picture
  QRectF clip;               // where drawing shows: the area and the clip rectangle; null for all

  explicit operator bool() const { return image != nullptr; }

  QPointF at(float gx, float gy) const {
    double px = 0, py = 0;
    frame_to_pixels(*frame, image->width(), image->height(), gx, gy, px, py);
    return {px, py};
  }
};

QRectF area_in_pixels(const Frame& f, const QImage& img) {
  if (f.ax1 == 0 && f.ay1 == 0 && f.ax2 == 1 && f.ay2 == 1) return {};
  const double w = img.width(), h = img.height();
  return QRectF(QPointF(f.ax1 * w, h - f.ay2 * h), QPointF(f.ax2 * w, h - f.ay1 * h));
}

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
    s.canvas = w->canvas;
    s.image = &w->canvas->picture();
    s.record = &w->canvas->record();
    s.frame = &w->frame;
  }
  if (!s) {
    set_error(std::string(what) + ": the selected window has no drawing surface");
    return s;
  }
  s.area = s.clip = area_in_pixels(*s.frame, *s.image);
  if (pen().clipped) {
    const QRectF r = QRectF(s.at(pen().cx1, pen().cy1), s.at(pen().cx2, pen().cy2)).normalized();
    const QRectF whole(0, 0, s.image->width(), s.image->height());
    s.clip = r & (s.area.isNull() ? whole : s.area);
    // Nothing shows: a rectangle off the picture (a null one would mean no clipping).
    if (s.clip.isEmpty()) s.clip = QRectF(-2, -2, 1, 1);
  }
  return s;
}

// The drawing area in pixels, the whole picture when none is set.
QRectF area_rect(const Surface& s) {
  return s.area.isNull() ? QRectF(0, 0, s.image->width(), s.image->height()) : s.area;
}

bool finite(std::initializer_list<float> v) {
  for (float f : v)
    if (!std::isfinite(f)) return set_error("drawing: a coordinate is not a number"), false;
  return true;
}

Primitive& add(const Surface& s, Primitive::Kind kind) {
  Primitive& p = s.record->emplace_back();
  p.kind = kind;
  p.rgb = pen().rgb;
  p.line = pen().line;
  p.clip = s.clip;
  return p;
}

void show(const Surface& s) {
  if (s.canvas && !pen().hold) s.canvas->repaint_now();
}

void set_pen(QPainter& p, unsigned rgb, LineType line, bool filled) {
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DotLine, Qt::DashLine, Qt::DashDotLine};
  QPen qp(colour(rgb));
  qp.setStyle(styles[std::clamp(int(line), 0, 3)]);
  qp.setWidth(0);
  p.setPen(qp);
  p.setBrush(filled ? QBrush(colour(rgb)) : QBrush(Qt::NoBrush));
}

void paint(const Surface& s, const std::function<void(QPainter&)>& draw) {
  {
    QPainter p(s.image);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (!s.clip.isNull()) p.setClipRect(s.clip);
    set_pen(p, pen().rgb, pen().line, pen().fill == FillStyle::Solid);
    p.setFont(pen().font);
    draw(p);
  }
  show(s);
}

// Overlay drawing: a shape drawn again is removed, any other one added.
bool toggle_overlay(const Surface& s, Primitive::Kind kind, std::vector<QPointF> points) {
  if (!s.canvas) return set_error("overlay drawing: a bitmap has no overlay"), false;
  Record& o = s.canvas->overlay();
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
  }
  show(s);
  return true;
}

}  // namespace

namespace detail {
void paint_shapes(QPainter& painter, const Record& shapes) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const Primitive& p : shapes) {
    if (p.clip.isNull()) painter.setClipping(false);
    else painter.setClipRect(p.clip);
    set_pen(painter, p.rgb, p.line, false);
    if (p.kind == Primitive::Kind::Rectangle && p.points.size() == 2) painter.drawRect(QRectF(p.points[0], p.points[1]));
    else if (p.kind == Primitive::Kind::Lines && p.points.size() >= 2) painter.drawPolyline(p.points.data(), int(p.points.size()));
  }
  painter.restore();
}

bool selected_surface(const char* what, const QImage*& image, const Record*& record) {
  const Surface s = target(what);
  image = s.image;
  record = s.record;
  return bool(s);
}

FillStyle fill_style() { return pen().fill; }

float char_height_units() {
  const Surface s = target("char_height_units");
  if (!s) return 0;
  const double span = s.frame->uy2 - s.frame->uy1;
  if (pen().char_height > 0) return float(pen().char_height * span);
  return float(QFontMetricsF(pen().font).height() / area_rect(s).height() * span);
}

const char* font_family(int family) {
  static const char* families[] = {"Liberation Mono", "Liberation Sans", "Liberation Serif", "DejaVu Sans"};
  return families[std::clamp(family, 101, 104) - 101];
}
}  // namespace detail

bool IGrColourN(unsigned rgb) {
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
  const std::string key = text::lower(text::strip(name));
  for (const Named& n : table)
    if (key == n.name) return long(n.rgb);
  return -1;
}

bool IGrColour(const std::string& name) {
  const long rgb = colour_number(name);
  if (rgb < 0) return set_error("IGrColour: no colour named \"" + name + "\""), false;
  pen().rgb = unsigned(rgb);
  return true;
}

void IGrLineType(LineType t) { pen().line = t; }
void IGrFillPattern(FillStyle f) { pen().fill = f; }

bool IGrAreaClear() {
  const Surface s = target("IGrAreaClear");
  if (!s) return false;
  if (s.area.isNull()) {
    s.image->fill(Qt::white);
    s.record->clear();
  } else {
    QPainter(s.image).fillRect(s.area, Qt::white);
    add(s, Primitive::Kind::Clear).clip = s.area;
  }
  show(s);
  return true;
}

bool IGrMoveTo(float x, float y) {
  if (!finite({x, y})) return false;
  pen().x = x, pen().y = y;
  return true;
}

bool IGrLineTo(float x, float y) {
  const Surface s = target("IGrLineTo");
  if (!s || !finite({x, y})) return false;
  const QPointF a = s.at(pen().x, pen().y), b = s.at(x, y);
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
  const auto flush = [&](QPainter& p) {
    if (run.size() >= 2) {
      p.drawPolyline(run.data(), int(run.size()));
      add(s, Primitive::Kind::Lines).points = run;
    }
    run.clear();
  };
  paint(s, [&](QPainter& p) {
    p.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!std::isfinite(x[i]) || !std::isfinite(y[i])) flush(p);
      else run.push_back(s.at(x[i], y[i]));
    }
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
  half(s, hx, hy);
  Primitive& rec = add(s, Primitive::Kind::Markers);
  rec.size = hy;
  rec.stretch = hx / hy;
  rec.points.reserve(x.size());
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
  p.clipped = true;
  p.cx1 = x1, p.cy1 = y1, p.cx2 = x2, p.cy2 = y2;
  return true;
}

void IGrClipOff() { pen().clipped = false; }

bool WGrTextFont(int family, int height) {
  if (family < 101 || family > 104) return set_error("WGrTextFont: no font family " + std::to_string(family)), false;
  pen().family = family;
  pen().height = std::max(1, height);
  pen().font = Pen::font_of(family, height);
  pen().char_width = pen().char_height = 0;
  return true;
}

bool WGrTextFont(int family, int style, float width, float height) {
  if (family != 0 && (family < 101 || family > 104))
    return set_error("WGrTextFont: no font family " + std::to_string(family)), false;
  if (style != 0) return set_error("WGrTextFont: no font style " + std::to_string(style)), false;
  if (!(width >= 0 && width <= 1 && height > 0 && height <= 1))
    return set_error("WGrTextFont: a character size outside the drawing area"), false;
  if (family != 0) pen().family = family;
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
  const double cell_per_pixel = QFontMetricsF(Pen::font_of(pen().family, 100)).height() / 100;
  const int px = std::max(1, int(std::lround(pen().char_height * area.height() / cell_per_pixel)));
  const QFont f = Pen::font_of(pen().family, px);
  const double average = QFontMetricsF(f).averageCharWidth();
  if (pen().char_width > 0 && average > 0) stretch = std::clamp(pen().char_width * area.width() / average, 0.25, 4.0);
  pixel_size = px;
  return f;
}

}  // namespace

bool WGrTextString(float x, float y, const std::string& text, TextAlign align, bool vertical) {
  const Surface s = target("WGrTextString");
  if (!s || !finite({x, y})) return false;
  const QPointF q = s.at(x, y);
  double stretch = 1, pixel_size = 0;
  const QFont font = text_font(s, stretch, pixel_size);
  Primitive& rec = add(s, Primitive::Kind::Text);
  rec.points = {q};
  rec.size = pixel_size;
  rec.stretch = stretch;
  rec.advance = QFontMetrics(font).horizontalAdvance(QString::fromStdString(text));
  rec.font = pen().family;
  rec.text = text;
  rec.align = align;
  rec.vertical = vertical;
  const QString t = QString::fromStdString(text);
  paint(s, [&](QPainter& p) {
    p.setFont(font);
    const double w = p.fontMetrics().horizontalAdvance(t);
    const double shift = align == TextAlign::Right ? -w : align == TextAlign::Centre ? -w / 2 : 0;
    p.translate(q);
    if (vertical) p.rotate(-90);
    if (stretch != 1) p.scale(stretch, 1);
    p.drawText(QPointF(shift, 0), t);
  });
  return true;
}

void drawing_hold(bool on) {
  const bool was = pen().hold;
  pen().hold = on;
  if (was && !on) {
    Window* w = find_window(state().selected);
    if (w && w->canvas) w->canvas->repaint_now();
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
  return long(qRed(c)) | long(qGreen(c)) << 8 | long(qBlue(c)) << 16;
}

// ---- Bitmaps

bool IGrSelect(SelectKind kind, int handle) {
  State& st = state();
  if (kind == SelectKind::Window) return WindowSelect(handle);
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
  QImage img(width, height, QImage::Format_RGB32);
  if (img.isNull()) {
    set_error("WBitmapCreate: no memory for the bitmap");
    return 0;
  }
  img.fill(Qt::white);
  State& st = state();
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
  if (st.selected_bitmap == bitmap) st.selected_bitmap = 0;
  return true;
}

bool WBitmapPut(int bitmap, int mode) {
  State& st = state();
  auto it = st.bitmaps.find(bitmap);
  if (it == st.bitmaps.end() || mode != 0 || st.selected_bitmap == bitmap) {
    set_error("WBitmapPut: no bitmap " + std::to_string(bitmap) + ", a mode other than 0, or the bitmap is selected");
    return false;
  }
  const Surface s = target("WBitmapPut");
  if (!s) return false;
  const Bitmap& b = it->second;
  QPainter(s.image).drawImage(0, 0, b.picture);
  if (b.picture.width() >= s.image->width() && b.picture.height() >= s.image->height()) {
    *s.record = b.record;
  } else {
    const QRectF r(0, 0, b.picture.width(), b.picture.height());
    Primitive& c = add(s, Primitive::Kind::Clear);
    c.clip = r;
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
  Bitmap& b = st.bitmaps[h];
  b.picture = s.image->copy();
  b.record = *s.record;
  return h;
}

}  // namespace wkit
