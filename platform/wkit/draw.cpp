// 2-D drawing into the picture of the selected window.  Drawing is not
// antialiased, so a picture depends on the coordinates only.
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "platform/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {

struct Pen {
  unsigned rgb = 0;
  LineType line = LineType::Solid;
  FillStyle fill = FillStyle::Outline;
  float x = 0, y = 0;  // current point
  QFont font{"Liberation Sans", 12};
  bool hold = false;
};

Pen& pen() {
  static Pen p;
  return p;
}

QColor colour(unsigned rgb) { return QColor(int(rgb & 0xff), int((rgb >> 8) & 0xff), int((rgb >> 16) & 0xff)); }

Canvas* target(const char* what) {
  Window* w = find_window(state().selected);
  if (!w || !w->canvas) {
    set_error(std::string(what) + ": the selected window has no drawing surface");
    return nullptr;
  }
  return w->canvas;
}

QPointF at(float gx, float gy) {
  double px = 0, py = 0;
  units_to_pixels(state().selected, gx, gy, px, py);
  return {px, py};
}

bool finite(std::initializer_list<float> v) {
  for (float f : v)
    if (!std::isfinite(f)) return set_error("drawing: a coordinate is not a number"), false;
  return true;
}

void paint(Canvas* c, const std::function<void(QPainter&)>& draw) {
  {
    QPainter p(&c->picture());
    p.setRenderHint(QPainter::Antialiasing, false);
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DotLine, Qt::DashLine, Qt::DashDotLine};
    QPen qp(colour(pen().rgb));
    qp.setStyle(styles[std::clamp(int(pen().line), 0, 3)]);
    qp.setWidth(0);
    p.setPen(qp);
    p.setBrush(pen().fill == FillStyle::Solid ? QBrush(colour(pen().rgb)) : QBrush(Qt::NoBrush));
    p.setFont(pen().font);
    draw(p);
  }
  if (!pen().hold) c->repaint_now();
}

}  // namespace

bool IGrColourN(unsigned rgb) {
  if (rgb > 0xffffffu) return set_error("IGrColourN: not an RGB value"), false;
  pen().rgb = rgb;
  return true;
}

void IGrLineType(LineType t) { pen().line = t; }
void IGrFillPattern(FillStyle f) { pen().fill = f; }

bool IGrAreaClear() {
  Canvas* c = target("IGrAreaClear");
  if (!c) return false;
  c->picture().fill(Qt::white);
  c->repaint_now();
  return true;
}

bool IGrMoveTo(float x, float y) {
  if (!finite({x, y})) return false;
  pen().x = x, pen().y = y;
  return true;
}

bool IGrLineTo(float x, float y) {
  Canvas* c = target("IGrLineTo");
  if (!c || !finite({x, y})) return false;
  const QPointF a = at(pen().x, pen().y), b = at(x, y);
  paint(c, [&](QPainter& p) { p.drawLine(a, b); });
  pen().x = x, pen().y = y;
  return true;
}

bool IGrRectangle(float x1, float y1, float x2, float y2) {
  Canvas* c = target("IGrRectangle");
  if (!c || !finite({x1, y1, x2, y2})) return false;
  const QRectF r = QRectF(at(x1, y1), at(x2, y2)).normalized();
  paint(c, [&](QPainter& p) { p.drawRect(r); });
  return true;
}

bool IGrPolyLine(const std::vector<float>& x, const std::vector<float>& y) {
  Canvas* c = target("IGrPolyLine");
  if (!c) return false;
  if (x.size() != y.size()) return set_error("IGrPolyLine: x and y differ in length"), false;
  QPainterPath path;
  bool open = false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
      open = false;
      continue;
    }
    const QPointF q = at(x[i], y[i]);
    if (open) path.lineTo(q);
    else path.moveTo(q);
    open = true;
  }
  paint(c, [&](QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  });
  return true;
}

bool IGrMarkers(const std::vector<float>& x, const std::vector<float>& y, int size) {
  Canvas* c = target("IGrMarkers");
  if (!c) return false;
  if (x.size() != y.size()) return set_error("IGrMarkers: x and y differ in length"), false;
  const double h = std::max(1, size) / 2.0;
  paint(c, [&](QPainter& p) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
      const QPointF q = at(x[i], y[i]);
      p.drawLine(q + QPointF(-h, 0), q + QPointF(h, 0));
      p.drawLine(q + QPointF(0, -h), q + QPointF(0, h));
    }
  });
  return true;
}

bool WGrTextFont(int family, int height) {
  static const char* families[] = {"Liberation Mono", "Liberation Sans", "Liberation Serif", "DejaVu Sans"};
  if (family < 101 || family > 104) return set_error("WGrTextFont: no font family " + std::to_string(family)), false;
  QFont f(families[family - 101]);
  f.setPixelSize(std::max(1, height));
  pen().font = f;
  return true;
}

bool WGrTextString(float x, float y, const std::string& text, TextAlign align, bool vertical) {
  Canvas* c = target("WGrTextString");
  if (!c || !finite({x, y})) return false;
  const QPointF q = at(x, y);
  const QString t = QString::fromStdString(text);
  paint(c, [&](QPainter& p) {
    const double w = p.fontMetrics().horizontalAdvance(t);
    const double shift = align == TextAlign::Right ? -w : align == TextAlign::Centre ? -w / 2 : 0;
    p.translate(q);
    if (vertical) p.rotate(-90);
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

long picture_pixel(int handle, int px, int py) {
  Window* w = find_window(handle);
  if (!w || !w->canvas) return -1;
  const QImage& img = w->canvas->picture();
  if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) return -1;
  const QRgb c = img.pixel(px, py);
  return long(qRed(c)) | long(qGreen(c)) << 8 | long(qBlue(c)) << 16;
}

}  // namespace wkit
