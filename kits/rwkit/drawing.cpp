// Drawing targets: the window's kept record, direct drawing, the paint
// routine, bitmaps and printer pages; pens, brushes, shapes, fonts, text.
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QtMath>

#include <cmath>

#include "platform/os.h"
#include "kits/rwkit/core_state.h"
#include "kits/wkit/kit_state.h"
#include "kits/wkit/picture_writers.h"
#include "kits/wkit/wkit.h"

namespace rwkit {

using namespace detail;

namespace {

// Turns drawing calls into small operations with coordinates given as fractions of the drawing
// area, then keeps them, paints them, or both. A start function registers a surface in the kit's
// shared state and hands back a target; the drawing calls pass their operation through add(),
// which appends it to a record, plays it on a painter, or does both where both are set. Kept
// records are replayed by play_all() whenever the view repaints, so a picture scales with its
// window. Primitives walks the same operations to make vector output for printing and for saved
// files. A target works from its start call until the matching end call, or until its window's
// direct drawing or its bitmap is dropped.
struct FontSpec {
  std::string face;
  int size = 10;
  bool italic = false, underline = false, strikeout = false, bold = false;
  double angle = 0;
};

// Font handles and their descriptions. Entries are added by select_font and not removed, so a
// handle stays valid once given; 0 is not a handle here and makes qfont fall back to its default.
std::map<int, FontSpec>& fonts() {
  static std::map<int, FontSpec> f;
  return f;
}

}  // namespace

namespace detail {

// Red sits in the lowest byte and blue in the third: 255 is pure red, 65280 pure green and
// 16711680 pure blue.
QColor colour_of(int rgb) { return QColor(rgb & 255, (rgb >> 8) & 255, (rgb >> 16) & 255); }

// Maps a requested face to a family for Qt. The name lists are tried first, trimmed and in lower
// case, so a listed name such as Arial gives its substitute even where the real face is installed;
// other names are used as given if Qt has them, and DejaVu Sans catches the rest.
std::string qt_face(const std::string& face) {
  const QString f = QString::fromStdString(face).trimmed().toLower();
  static const char* fixed[] = {"courier", "courier new", "fixedsys", "lucida console", "consolas", "terminal"};
  static const char* serif[] = {"times", "times new roman", "serif", "roman", "georgia"};
  static const char* sans[] = {"arial", "helvetica", "calibri", "ms sans serif", "tahoma", "verdana",
                               "segoe ui", "sans", "system", ""};
  for (const char* n : fixed)
    if (f == n) return "Liberation Mono";
  for (const char* n : serif)
    if (f == n) return "Liberation Serif";
  for (const char* n : sans)
    if (f == n) return "Liberation Sans";
  if (f == "symbol") return "DejaVu Sans";  // its Greek letters, see shown_text
  if (QFontDatabase::hasFamily(QString::fromStdString(face))) return face;
  return "DejaVu Sans";
}

// Text in a font of face "Symbol" reads its Latin letters as the Greek ones
// of that face's encoding (q theta, l lambda, m mu); every other face and
// character as written.
QString shown_text(int font, const std::string& text) {
  const QString t = QString::fromLocal8Bit(text.c_str());
  const auto it = fonts().find(font);
  if (it == fonts().end() || QString::fromStdString(it->second.face).trimmed().toLower() != "symbol") return t;
  QString out;
  out.reserve(t.size());
  for (const QChar ch : t) {
    // A result of 0 means the character has no Greek counterpart and is kept.
    const char16_t g = wkit::detail::symbol_greek_of(ch.unicode());
    out += g ? QChar(g) : ch;
  }
  return out;
}

// Builds the Qt font for a handle and passes the font's own angle back separately, because a QFont
// carries no rotation; callers turn the painter or the points themselves. An unknown handle gives
// arial at 10 points and angle 0.
QFont qfont(int font, double& angle) {
  const auto it = fonts().find(font);
  const FontSpec spec = it == fonts().end() ? FontSpec{"arial", 10} : it->second;
  QFont f(QString::fromStdString(qt_face(spec.face)));
  // Points become pixels at a fixed 96 per inch, so text measures the same on a window, a bitmap
  // or a page: 10 points is 13.33, rounded to 13 pixels. A pixel size must be above zero, hence
  // the lower bound of 1.
  f.setPixelSize(std::max(1, int(std::lround(spec.size * 96.0 / 72.0))));
  f.setItalic(spec.italic);
  f.setUnderline(spec.underline);
  f.setStrikeOut(spec.strikeout);
  f.setBold(spec.bold);
  angle = spec.angle;
  return f;
}

namespace {

// Fractions of the area to pixels: (0.5, 0.25) in an area of 400 x 300 is (200, 75).
QPointF at(QSizeF area, double x, double y) { return QPointF(x * area.width(), y * area.height()); }

// Draws one text with the given point as the top left of its box, or the middle of the top edge
// when centred, and turned about that point. Leaves the end of the base line in st.text_end for a
// following text.
void text(QPainter& p, QSizeF area, Play& st, const Op& op) {
  double angle = 0;
  QFont f = qfont(st.font, angle);
  // The angle in force comes from the last font operation, which may have overridden the font's
  // own.
  angle = st.angle;
  const QString t = shown_text(st.font, op.text);
  const QFontMetricsF fm(f);
  const double adv = fm.horizontalAdvance(t);
  const double a = qDegreesToRadians(angle), c = std::cos(a), s = std::sin(a);
  // a text after another goes on on the same base line, whatever its font
  const QPointF origin = op.after ? st.text_end - QPointF(fm.ascent() * s, fm.ascent() * c) : at(area, op.v[0], op.v[1]);
  // Centring moves the box back by half its length along the turned base line, not along the
  // screen's horizontal.
  const double x0 = op.centre ? -adv / 2 : 0;
  p.save();
  p.translate(origin);
  // Angles count anticlockwise in degrees, while QPainter turns clockwise for positive values, so
  // the sign is reversed.
  p.rotate(-angle);
  if (op.background >= 0) p.fillRect(QRectF(x0, 0, adv, fm.height()), colour_of(op.background));
  p.setFont(f);
  p.setPen(colour_of(op.colour));
  p.drawText(QPointF(x0, fm.ascent()), t);
  p.restore();
  // The end of the base line in untransformed pixels. At angle 0, a text at (100, 50) with ascent
  // 12 and length 40 ends at (140, 62); a following text with ascent 20 then starts its box at
  // (140, 42), so both share the base line at 62.
  st.text_end = origin + QPointF(c * (x0 + adv) + s * fm.ascent(), -s * (x0 + adv) + c * fm.ascent());
}

}  // namespace

// Carries out one operation on a painter. Pen, brush and font operations only change st, and the
// drawing operations read it, so the order of a record matters. Primitives::play interprets the
// same operations for vector output and has to be kept in step with this one.
void play(QPainter& p, QSizeF area, Play& st, const Op& op) {
  using K = Op::Kind;
  switch (op.kind) {
    case K::Pen: {
      // A width in pixels wins over a thickness, which is a share of the mean of the two sides:
      // 0.01 in an area of 400 x 200 gives 3 pixels.
      const double w = op.width > 0 ? op.width
                       : op.thickness > 0 ? op.thickness * (area.width() + area.height()) / 2
                                          : 0;
      // Below 1.5 pixels the width becomes 0, which is Qt's cosmetic pen of one pixel whatever the
      // scale.
      st.pen = QPen(colour_of(op.colour), w < 1.5 ? 0 : w,
                    op.style == 1 ? Qt::DashLine : op.style == 2 ? Qt::DotLine : Qt::SolidLine);
      // Tells the next line that the painter does not hold this pen yet.
      st.pen_set = false;
      break;
    }
    case K::Brush: st.brush = QBrush(colour_of(op.colour)); break;
    case K::Font: {
      double own = 0;
      qfont(op.font, own);
      st.font = op.font;
      // An operation either asks for the font's own angle or brings one that replaces it.
      st.angle = op.own_angle ? own : op.angle;
      break;
    }
    case K::Line:
      // A run of lines with one pen sets it on the painter just once; pen_set records that the
      // painter already has it.
      if (!st.pen_set) p.setPen(st.pen), st.pen_set = true;
      p.drawLine(at(area, op.v[0], op.v[1]), at(area, op.v[2], op.v[3]));
      break;
    case K::Rectangle: {
      const QPointF a = at(area, op.v[0], op.v[1]);
      QPointF b = at(area, op.v[2], op.v[3]);
      // The right edge is found in pixels from the height, since equal fractions would not give a
      // square in an oblong area: from (100, 50) to a lower edge at 90, x becomes 140.
      if (op.square) b.setX(a.x() + (b.y() - a.y()));
      p.setPen(st.pen);
      p.setBrush(st.brush);
      // Corners may come in either order; normalising keeps width and height from being negative.
      p.drawRect(QRectF(a, b).normalized());
      break;
    }
    case K::Circle: {
      // The radius is a fraction of the width and serves both axes, so a circle stays round when
      // the area changes shape.
      const double r = op.v[2] * area.width();
      p.setPen(st.pen);
      p.setBrush(st.brush);
      p.drawEllipse(at(area, op.v[0], op.v[1]), r, r);
      break;
    }
    case K::Polygon: {
      QPolygonF poly;
      // Coordinates lie as x, y, x, y; an odd one left at the end is ignored.
      for (std::size_t i = 0; i + 1 < op.v.size(); i += 2) poly << at(area, op.v[i], op.v[i + 1]);
      p.setPen(st.pen);
      p.setBrush(st.brush);
      p.drawPolygon(poly);
      break;
    }
    case K::Text: text(p, area, st, op); break;
  }
  // The filled shapes have just put st.pen on the painter, so a following line need not. After a
  // text the pen is set afresh.
  if (op.kind != K::Line && op.kind != K::Pen && op.kind != K::Brush && op.kind != K::Font) st.pen_set = op.kind != K::Text;
}

// Replays a record from a fresh state, so the result does not depend on what was painted before.
// The font goes first, for texts that come before any font operation in the record.
void play_all(QPainter& painter, QSizeF area, const Record& record, int font) {
  Play st;
  Op f;
  f.kind = Op::Kind::Font;
  f.font = font;
  play(painter, area, st, f);
  for (const Op& op : record) play(painter, area, st, op);
}

// Null for a target that was ended, dropped or never started. The kit owns the surface, so the
// pointer must not be used after its entry is erased.
Surface* surface(const rwkit::Target& handle) {
  const auto it = kit().targets.find(handle.id);
  return it == kit().targets.end() ? nullptr : it->second.get();
}

// Takes ownership of the surface, gives it the next number and sets its starting font. The surface
// must already have its font and, where it draws at once, its painter.
rwkit::Target new_target(std::unique_ptr<Surface> t) {
  const int id = kit().next_target++;
  Op f;
  f.kind = Op::Kind::Font;
  f.font = t->font;
  if (t->painter) play(*t->painter, QSizeF(t->painter->device()->width(), t->painter->device()->height()), t->play, f);
  // Set here as well because records and printer pages have no painter to play the operation on,
  // yet get_text_extent needs the font there too.
  t->play.font = t->font;
  double angle = 0;
  qfont(t->font, angle);
  t->play.angle = angle;
  kit().targets[id] = std::move(t);
  return rwkit::Target{id};
}

QSize area_of(Win& w) { return w.view ? w.view->size() : QSize(); }

// Ends direct drawing on a window and forgets its image. The surfaces go first because they own
// painters on that image, which must be finished before it is replaced; callers still holding such
// a target then get an error from surface().
void drop_direct(Win& w) {
  for (auto t = kit().targets.begin(); t != kit().targets.end();)
    t = t->second->window == w.handle && t->second->kind == Surface::Kind::Direct ? kit().targets.erase(t) : std::next(t);
  w.direct = QImage();
}

void repaint_window(Win& w) {
  if (w.view) w.view->update();
}

}  // namespace detail

// ---- The window's drawing area

View::View(int handle, QWidget* parent) : QWidget(parent), handle_(handle) {
  // Asks for move events even while no mouse button is down.
  setMouseTracking(true);
  // The view does not promise to cover its whole area, so Qt puts the background behind it before
  // each paint.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Paints from the bottom up: the kept record, or else the paint routine's output, then the direct
// drawing, then the rubber band. A kept record takes precedence, so the paint routine is not
// called while the window has one.
void View::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Win* w = detail::find(handle_);
  if (!w) return;
  if (w->recorded) {
    play_all(p, QSizeF(size()), w->record, w->font);
  } else if (w->paint) {
    ++w->paint_calls;
    auto s = std::make_unique<Surface>();
    s->kind = Surface::Kind::Paint;
    s->window = handle_;
    s->painter = &p;
    s->font = w->font ? w->font : kit().selected_font;
    rwkit::Target t = new_target(std::move(s));
    // Works on a copy, so that the routine may replace the window's paint routine while it runs.
    const PaintRoutine routine = w->paint;
    routine(t);
    // The surface points to the painter local to this function, so the target must be gone before
    // the function returns.
    kit().targets.erase(t.id);
  }
  if (!w->direct.isNull()) p.drawImage(0, 0, w->direct);
  if (!band.isNull()) {
    // Inverts the pixels below instead of painting a colour, so the band shows on both light and
    // dark drawings.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(band);
  }
}

namespace {

// True when a resize routine is set and the kept picture was started at another size than the view
// has now.
bool picture_out_of_size(const Win& w) { return w.resized && w.recorded && w.view && w.view->size() != w.recorded_size; }

// The window's resize routine, from the message loop once the resizing
// events of the moment are served.
void arm_resize(int handle, int delay_ms) {
  Win* w = detail::find(handle);
  if (!w || w->resize_armed || !picture_out_of_size(*w)) return;
  w->resize_armed = true;
  // Many resize events in a row lead to one call, as resize_armed blocks further timers until this
  // one fires. The handle is captured rather than the pointer because the window may be gone by
  // then, and having the view as context cancels the timer with it.
  QTimer::singleShot(delay_ms, w->view, [handle] {
    Win* w = detail::find(handle);
    if (!w) return;
    w->resize_armed = false;
    // The view may have returned to its recorded size in the meantime, and then nothing needs
    // redrawing.
    if (!picture_out_of_size(*w)) return;
    // Waits for an open modal dialog to close, trying again every 200 ms. The flag was cleared
    // above, otherwise this call would return at once.
    if (QApplication::activeModalWidget()) return arm_resize(handle, 200);
    const ResizeRoutine routine = w->resized;
    routine(handle);
  });
}

}  // namespace

void View::resizeEvent(QResizeEvent*) {
  if (Win* w = detail::find(handle_)) {
    // The direct image has the old size, so it is discarded together with the targets that draw on
    // it.
    drop_direct(*w);
    arm_resize(handle_, 0);
  }
}

// ---- Targets

namespace {

// The common way in for drawing operations: checks the target, keeps the operation where there is
// a record and plays it where there is a painter. The name in what appears in the error message.
bool add(const rwkit::Target& t, const Op& op, const char* what) {
  Surface* s = surface(t);
  if (!s) return fail(std::string("Invalid drawing target in ") + what);
  if (s->record) s->record->push_back(op);
  if (s->painter) {
    play(*s->painter, QSizeF(s->painter->device()->width(), s->painter->device()->height()), s->play, op);
  } else if (op.kind == Op::Kind::Font) {  // kept for text extents on records and pages
    double own = 0;
    qfont(op.font, own);
    s->play.font = op.font;
    s->play.angle = op.own_angle ? own : op.angle;
  }
  // Direct drawing lands in an image off the screen; asking for a repaint brings it into view.
  if (s->kind == Surface::Kind::Direct)
    if (Win* w = find(s->window)) w->view->update();
  return true;
}

Win* drawing_window(int window, const char* what) {
  Win* w = find(window);
  if (!w || !w->view) {
    fail(std::string("Invalid Window handle in ") + what);
    return nullptr;
  }
  return w;
}

// Opens a record target on a window. A fresh start empties the record and notes the view's size
// for picture_out_of_size; a restart keeps both and appends, so pens and brushes from the earlier
// operations still apply on replay.
bool autopaint(int window, rwkit::Target& target, bool fresh, const char* what) {
  target = {};
  Win* w = drawing_window(window, what);
  if (!w) return false;
  if (fresh) w->record.clear(), w->recorded_size = w->view->size();
  w->recorded = true;
  // Direct drawing lies above the record when painted and would cover the new picture.
  drop_direct(*w);
  if (w->stack) w->stack->setCurrentIndex(0);
  auto s = std::make_unique<Surface>();
  s->kind = Surface::Kind::Record;
  s->window = window;
  // The surface writes straight into the window's own record, so there is nothing to copy when the
  // target ends.
  s->record = &w->record;
  s->font = w->font ? w->font : kit().selected_font;
  target = new_target(std::move(s));
  return true;
}

// The kind must match the end call: ending a direct target with end_autopaint fails and leaves it
// open. On success the caller's target is blanked.
bool end_of(rwkit::Target& target, Surface::Kind kind, const char* what) {
  Surface* s = surface(target);
  if (!s || s->kind != kind) return fail(std::string("Invalid drawing target in ") + what);
  // Must come before the erase, which destroys the surface that s points to.
  if (Win* w = find(s->window)) w->view->update();
  kit().targets.erase(target.id);
  target = {};
  return true;
}

}  // namespace

bool start_autopaint(int window, Target& target) { return autopaint(window, target, true, "START_AUTOPAINT"); }
bool restart_autopaint(int window, Target& target) { return autopaint(window, target, false, "RESTART_AUTOPAINT"); }
bool end_autopaint(Target& target) { return end_of(target, Surface::Kind::Record, "END_AUTOPAINT"); }

bool start_direct_draw(int window, Target& target) {
  target = {};
  Win* w = drawing_window(window, "START_DIRECT_DRAW");
  if (!w) return false;
  // An image of the right size is kept, so successive direct drawings add up until a resize or a
  // new autopaint drops them. A new one starts transparent to let the picture below show through,
  // and is at least 1 x 1 because a painter cannot open an empty image.
  if (w->direct.size() != w->view->size()) {
    w->direct = QImage(w->view->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    w->direct.fill(Qt::transparent);
  }
  auto s = std::make_unique<Surface>();
  s->kind = Surface::Kind::Direct;
  s->window = window;
  s->own = std::make_unique<QPainter>(&w->direct);
  s->painter = s->own.get();
  s->font = w->font ? w->font : kit().selected_font;
  target = new_target(std::move(s));
  return true;
}

bool end_direct_draw(Target& target) { return end_of(target, Surface::Kind::Direct, "END_DIRECT_DRAW"); }

bool new_pen(Target& target, int colour, int style, double thickness, int width) {
  Op op;
  op.kind = Op::Kind::Pen;
  op.colour = colour;
  op.style = style;
  op.thickness = thickness;
  op.width = width;
  return add(target, op, "NEW_PEN");
}

bool new_brush(Target& target, int colour) {
  Op op;
  op.kind = Op::Kind::Brush;
  op.colour = colour;
  return add(target, op, "NEW_BRUSH");
}

bool draw_line(Target& target, std::optional<double> x, std::optional<double> y, std::optional<double> from_x,
               std::optional<double> from_y) {
  Surface* s = surface(target);
  if (!s) return fail("Invalid drawing target in DRAW_LINE");
  // Missing start values come from the end of the last line, and missing end values from the
  // start. With the last end at (0.2, 0.3), giving only x = 0.8 draws a level line to (0.8, 0.3).
  // The operation holds the resolved values, so replay needs no current position.
  const double fx = from_x.value_or(s->pen_x), fy = from_y.value_or(s->pen_y);
  const double tx = x.value_or(fx), ty = y.value_or(fy);
  Op op;
  op.kind = Op::Kind::Line;
  op.v = {fx, fy, tx, ty};
  s->pen_x = tx;
  s->pen_y = ty;
  return add(target, op, "DRAW_LINE");
}

bool draw_rectangle(Target& target, double x1, double y1, std::optional<double> x2, double y2) {
  Op op;
  op.kind = Op::Kind::Rectangle;
  // Without x2 a square is wanted. Its width depends on the pixel size of the area, so it is
  // worked out when the operation is played, and the x1 stored as the third value is only a
  // filler.
  op.square = !x2;
  op.v = {x1, y1, x2.value_or(x1), y2};
  return add(target, op, "DRAW_RECTANGLE");
}

bool draw_circle(Target& target, double x, double y, double radius) {
  Op op;
  op.kind = Op::Kind::Circle;
  op.v = {x, y, radius};
  return add(target, op, "DRAW_CIRCLE");
}

bool draw_polygon(Target& target, const std::vector<std::pair<double, double>>& points, int count) {
  // A negative count, or one beyond the list, means all the points.
  if (count < 0 || count > int(points.size())) count = int(points.size());
  if (count < 2) return fail("draw_polygon: a polygon needs at least two points");
  Op op;
  op.kind = Op::Kind::Polygon;
  for (int i = 0; i < count; ++i) op.v.push_back(points[std::size_t(i)].first), op.v.push_back(points[std::size_t(i)].second);
  return add(target, op, "DRAW_POLYGON");
}

bool write_text(Target& target, const std::string& text, double x, double y, int colour, int background, int length,
                bool centre) {
  Op op;
  op.kind = Op::Kind::Text;
  // A negative length takes the whole text. The length counts bytes, and one beyond the end is cut
  // to what is there.
  op.text = length >= 0 ? text.substr(0, std::size_t(length)) : text;
  op.v = {x, y};
  op.colour = colour;
  op.background = background;
  op.centre = centre;
  return add(target, op, "WRITE_TEXT");
}

bool write_text_after(Target& target, const std::string& text, int colour, int background, int length) {
  Op op;
  op.kind = Op::Kind::Text;
  op.text = length >= 0 ? text.substr(0, std::size_t(length)) : text;
  // The position comes from the end of the previous text on replay, so no coordinates are stored.
  op.after = true;
  op.colour = colour;
  op.background = background;
  return add(target, op, "WRITE_TEXT");
}

// Width in pixels along the base line, before any turning, in the font currently in force on the
// target.
bool get_text_extent(Target& target, const std::string& text, int& width) {
  Surface* s = surface(target);
  if (!s) return fail("Invalid drawing target in GET_TEXT_EXTENT");
  double angle = 0;
  width = int(std::lround(QFontMetricsF(qfont(s->play.font, angle)).horizontalAdvance(shown_text(s->play.font, text))));
  return true;
}

bool target_size(const Target& target, int& width, int& height) {
  Surface* s = surface(target);
  if (!s) return fail("Invalid drawing target");
  QSize z;
  // Sizes come from the device where there is a painter, from the size fixed at start_print for a
  // page, and otherwise from the window's view.
  if (s->painter) z = QSize(s->painter->device()->width(), s->painter->device()->height());
  else if (s->kind == Surface::Kind::Print) z = s->size;
  else if (Win* w = find(s->window)) z = w->view->size();
  width = z.width();
  height = z.height();
  return true;
}

// ---- Fonts

int select_font(const std::string& face, int size, bool italic, bool underline, bool strikeout, bool bold,
                double angle) {
  if (!initialise_kit()) return 0;
  // Handles count up from 1, and since fonts are not removed the next number is always free. The
  // new font also becomes the default for targets opened later on windows without their own font.
  const int h = int(fonts().size()) + 1;
  fonts()[h] = FontSpec{face, std::max(1, size), italic, underline, strikeout, bold, angle};
  kit().selected_font = h;
  return h;
}

bool get_font_data(int font, std::string& face, int& size, bool& italic, bool& underline, bool& strikeout,
                   bool& bold) {
  const auto it = fonts().find(font);
  if (it == fonts().end()) return fail("get_font_data: no font " + std::to_string(font));
  face = it->second.face;
  size = it->second.size;
  italic = it->second.italic;
  underline = it->second.underline;
  strikeout = it->second.strikeout;
  bold = it->second.bold;
  return true;
}

double font_angle(int font) {
  const auto it = fonts().find(font);
  return it == fonts().end() ? 0 : it->second.angle;
}

bool use_font(Target& target, int font, std::optional<double> angle) {
  // Font 0 is let through and gives the default font of qfont.
  if (font && !fonts().count(font)) return fail("use_font: no font " + std::to_string(font));
  Op op;
  op.kind = Op::Kind::Font;
  op.font = font;
  // Leaving the angle out takes the font's own; passing 0 explicitly sets the text level even for
  // a font made with an angle.
  op.own_angle = !angle;
  op.angle = angle.value_or(0);
  return add(target, op, "USE_FONT");
}

std::string fixed_face() { return qt_face("courier"); }

// ---- Bitmaps

int create_bitmap(int width, int height) {
  // At the upper limit a bitmap of 4 bytes a pixel takes 1 GiB, so the allocation can still fail
  // and is checked below.
  if (width < 1 || height < 1 || width > 16384 || height > 16384)
    return fail("create_bitmap: a bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels cannot be made (1 to 16384 a side)"), 0;
  if (!initialise_kit()) return 0;
  QImage img(width, height, QImage::Format_RGB32);
  if (img.isNull()) return fail("create_bitmap: no memory for the bitmap"), 0;
  img.fill(Qt::white);
  const int h = kit().next_bitmap++;
  kit().bitmaps[h] = std::move(img);
  return h;
}

bool start_bitmap_draw(int bitmap, Target& target) {
  target = {};
  const auto it = kit().bitmaps.find(bitmap);
  if (it == kit().bitmaps.end()) return fail("start_bitmap_draw: no bitmap " + std::to_string(bitmap));
  auto s = std::make_unique<Surface>();
  s->kind = Surface::Kind::Bitmap;
  s->bitmap = bitmap;
  s->own = std::make_unique<QPainter>(&it->second);
  s->painter = s->own.get();
  s->font = kit().selected_font;
  target = new_target(std::move(s));
  return true;
}

bool end_bitmap_draw(Target& target) { return end_of(target, Surface::Kind::Bitmap, "END_BITMAP_DRAW"); }

int bitmap_to_dib(int bitmap) {
  const auto it = kit().bitmaps.find(bitmap);
  if (it == kit().bitmaps.end()) return fail("bitmap_to_dib: no bitmap " + std::to_string(bitmap)), 0;
  for (const auto& [id, s] : kit().targets)
    if (s->bitmap == bitmap && s->painter) s->painter->end(), s->painter->begin(&it->second);
  const int h = kit().next_dib++;
  // A deep copy, so later drawing on the bitmap, or deleting it, leaves the copy in memory
  // unchanged.
  kit().dibs[h] = it->second.copy();
  return h;
}

int save_dib(int dib, const std::string& name, int length) {
  const auto it = kit().dibs.find(dib);
  if (it == kit().dibs.end()) return fail("save_dib: no bitmap in memory " + std::to_string(dib)), 0;
  // Names may come from padded fields: the length is applied first, then trailing blanks are
  // removed, so "plot.bmp" followed by spaces gives "plot.bmp".
  std::string file = length >= 0 ? name.substr(0, std::size_t(length)) : name;
  while (!file.empty() && file.back() == ' ') file.pop_back();
  if (file.empty()) return fail("save_dib: no file name"), 0;
  std::string why;
  if (!platform::replace_file(file, wkit::detail::bmp_file(it->second), &why))
    return fail("save_dib: " + file + ": " + why), 0;
  return 1;
}

bool free_global(int dib) {
  if (!kit().dibs.erase(dib)) return fail("free_global: no bitmap in memory " + std::to_string(dib));
  return true;
}

bool delete_bitmap(int bitmap) {
  // The targets go before the image, because their painters must not outlive the bitmap they draw
  // on.
  for (auto t = kit().targets.begin(); t != kit().targets.end();)
    t = t->second->bitmap == bitmap ? kit().targets.erase(t) : std::next(t);
  if (!kit().bitmaps.erase(bitmap)) return fail("delete_bitmap: no bitmap " + std::to_string(bitmap));
  return true;
}

// ---- Printing through the first kit's print layer

bool start_print(int window, Target& target) {
  target = {};
  if (!initialise_kit()) return false;
  if (!wkit::hardcopy_select(wkit::HardcopyDevice::Printer)) return fail("start_print: " + wkit::error_text());
  Win* w = find(window);
  const QSize size = w && w->view ? w->view->size() : QSize(1024, 768);
  // A page wider than tall sets 2, anything else, a square included, sets 1. It has to be set
  // before the dialog opens so that the user's choice there comes last.
  wkit::hardcopy_option(5, size.width() > size.height() ? 2 : 1);  // the dialog may turn it
  std::string file = wkit::hardcopy_file();
  if (!wkit::WHardcopyOptions(file)) return fail("start_print: the print dialog was cancelled");
  auto s = std::make_unique<Surface>();
  s->kind = Surface::Kind::Print;
  s->window = window;
  s->size = size;
  // Points into the surface itself, which stays where it is on the heap when its owner is moved
  // into the kit.
  s->record = &s->page;
  s->font = w && w->font ? w->font : kit().selected_font;
  target = new_target(std::move(s));
  return true;
}

namespace {

// The record as the print layer's own vector primitives, in pixels of a
// page of the area's size, so that PDF and PostScript get lines and text.
class Primitives {
 public:
  Primitives(QSizeF area, wkit::detail::Record& out) : area_(area), out_(out) {}

  void play(const Op& op) {
    using K = Op::Kind;
    switch (op.kind) {
      case K::Pen:
        pen_ = op.colour;
        line_ = op.style == 1 ? wkit::LineType::Dashed : op.style == 2 ? wkit::LineType::Dotted : wkit::LineType::Solid;
        // Same rule as in play(), except that with neither value given the width is 1 and not a
        // cosmetic 0.
        width_ = op.width > 0 ? op.width : op.thickness > 0 ? op.thickness * (area_.width() + area_.height()) / 2 : 1;
        break;
      case K::Brush: brush_ = op.colour; break;
      case K::Font: {
        double own = 0;
        qfont(op.font, own);
        font_ = op.font;
        angle_ = op.own_angle ? own : op.angle;
        break;
      }
      case K::Line: lines({at(op.v[0], op.v[1]), at(op.v[2], op.v[3])}); break;
      case K::Rectangle: {
        const QPointF a = at(op.v[0], op.v[1]);
        QPointF b = at(op.v[2], op.v[3]);
        if (op.square) b.setX(a.x() + (b.y() - a.y()));
        const QRectF r = QRectF(a, b).normalized();
        shape({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
        break;
      }
      case K::Circle: {
        const QPointF c = at(op.v[0], op.v[1]);
        const double r = op.v[2] * area_.width();
        std::vector<QPointF> pts;
        // The circle becomes a polygon of 96 points, one every 3.75 degrees.
        for (int k = 0; k < 96; ++k) pts.push_back(c + r * QPointF(std::cos(k * M_PI / 48), std::sin(k * M_PI / 48)));
        shape(pts);
        break;
      }
      case K::Polygon: {
        std::vector<QPointF> pts;
        for (std::size_t i = 0; i + 1 < op.v.size(); i += 2) pts.push_back(at(op.v[i], op.v[i + 1]));
        shape(pts);
        break;
      }
      case K::Text: text(op); break;
    }
  }

 private:
  QPointF at(double x, double y) const { return QPointF(x * area_.width(), y * area_.height()); }

  wkit::detail::Primitive& add(wkit::detail::Primitive::Kind kind, int rgb) {
    out_.emplace_back();
    out_.back().kind = kind;
    // Keeps the 24 colour bits only, so a negative number leaves nothing in the top byte.
    out_.back().rgb = unsigned(rgb) & 0xffffffu;
    return out_.back();
  }

  void lines(std::vector<QPointF> pts) {
    auto& p = add(wkit::detail::Primitive::Kind::Lines, pen_);
    p.line = line_;
    p.width = width_;
    p.points = std::move(pts);
  }

  // Filled with the brush, outlined with the pen.
  void shape(const std::vector<QPointF>& pts) {
    auto& f = add(wkit::detail::Primitive::Kind::Polygon, brush_);
    f.filled = true;
    f.width = 0;
    f.points = pts;
    std::vector<QPointF> ring = pts;
    ring.push_back(pts.front());
    lines(std::move(ring));
  }

  void text(const Op& op) {
    double own = 0;
    const QFont f = qfont(font_, own);
    const QString t = shown_text(font_, op.text);
    const QFontMetricsF fm(f);
    const double adv = fm.horizontalAdvance(t);
    const double a = qDegreesToRadians(angle_), c = std::cos(a), s = std::sin(a);
    const QPointF origin = op.after ? end_ - QPointF(fm.ascent() * s, fm.ascent() * c) : at(op.v[0], op.v[1]);
    const double x0 = op.centre ? -adv / 2 : 0;
    // Turns an offset within the text box anticlockwise about the origin, matching the painter's
    // rotation in the other text().
    const auto turn = [&](double x, double y) { return origin + QPointF(x * c + y * s, -x * s + y * c); };
    if (op.background >= 0) {
      auto& b = add(wkit::detail::Primitive::Kind::Polygon, op.background);
      b.filled = true;
      b.width = 0;
      b.points = {turn(x0, 0), turn(x0 + adv, 0), turn(x0 + adv, fm.height()), turn(x0, fm.height())};
    }
    auto& p = add(wkit::detail::Primitive::Kind::Text, op.colour);
    const std::string family = f.family().toStdString();
    // Keyed on the families qt_face returns; Liberation Sans and installed faces used under their
    // own name both get 102.
    p.font = family == "Liberation Mono" ? 101 : family == "Liberation Serif" ? 103 : family == "DejaVu Sans" ? 104 : 102;
    p.size = f.pixelSize();
    // The styles add up as bits: bold and underlined is 5. Strikeout is not carried over.
    p.style = (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0);
    p.text = t.toStdString();
    p.angle = angle_;
    p.align = op.centre ? wkit::TextAlign::Centre : wkit::TextAlign::Left;
    // A centred text is anchored at its middle and left to the alignment, whereas the background
    // box above has to be shifted by x0.
    p.points = {turn(op.centre ? 0 : 0, fm.ascent())};
    p.advance = adv;
    end_ = turn(x0 + adv, fm.ascent());  // the end of the base line
  }

  QSizeF area_;
  wkit::detail::Record& out_;
  int pen_ = 0, brush_ = 0xffffff, font_ = 0;
  wkit::LineType line_ = wkit::LineType::Solid;
  double width_ = 1, angle_ = 0;
  QPointF end_;
};

}  // namespace

bool end_print(Target& target) {
  Surface* s = surface(target);
  if (!s || s->kind != Surface::Kind::Print) return fail("Invalid drawing target in END_PRINT");
  const QSize size = s->size.expandedTo(QSize(1, 1));
  // Copied because the erase below destroys the surface and its page. The target is ended from
  // here on, even if printing then fails.
  const Record ops = s->page;
  const int font = s->font;
  kit().targets.erase(target.id);
  target = {};
  // The print layer writes the page of a window of its own, closed after.
  const int carrier = wkit::WindowOpenChild(wkit::WindowOption::None, 0, 0, size.width(), size.height(), "Print");
  if (carrier < 0) return fail("end_print: " + wkit::error_text());
  wkit::WindowSelect(carrier);
  bool ok = wkit::hardcopy_open();
  if (ok) {
    wkit::detail::Bitmap* page = wkit::detail::hardcopy_page();
    // The page's real size counts, not the one asked for; the coordinates are fractions, so the
    // drawing fits either way.
    const QSizeF area(page->picture.size());
    Primitives out(area, page->record);
    Op f;
    f.kind = Op::Kind::Font;
    f.font = font;
    // A new Primitives has font 0, so the target's font must come before the recorded operations.
    out.play(f);
    for (const Op& op : ops) out.play(op);
    QPainter p(&page->picture);
    play_all(p, area, ops, font);
    // Finishes painting before the print layer closes the page.
    p.end();
    ok = wkit::hardcopy_close('S');
  }
  // The message is fetched first, since closing the window and clearing the messages come before
  // it is reported.
  const std::string why = wkit::error_text();
  wkit::WindowCloseChild(carrier);
  wkit::clear_messages();
  return ok ? true : fail("end_print: " + why);
}

// ---- Vector files of the kept drawing, through the first kit's writers

bool save_window_drawing(int window, const std::string& path, DrawingFile kind) {
  Win* w = find(window);
  if (!w || !w->view) return fail("save_window_drawing: no window " + std::to_string(window));
  if (!w->recorded) return fail("save_window_drawing: the window has no kept drawing");
  const QSize size = w->view->size().expandedTo(QSize(1, 1));
  const QSizeF area(size);
  wkit::detail::Record vectors;
  Primitives out(area, vectors);
  Op f;
  f.kind = Op::Kind::Font;
  f.font = w->font;
  out.play(f);
  for (const Op& op : w->record) out.play(op);
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image is read.
    QPainter p(&image);
    play_all(p, area, w->record, w->font);
  }
  const std::string bytes = kind == DrawingFile::HpGl ? wkit::detail::hpgl_file(image, vectors)
                                                      : wkit::detail::postscript(image, vectors, kind == DrawingFile::Eps);
  std::string why;
  if (!platform::replace_file(path, bytes, &why)) return fail("save_window_drawing: " + why);
  return true;
}

// ---- Pictures of the drawing area

bool save_drawing_picture(int window, const std::string& path) {
  Win* w = find(window);
  if (!w || !w->view) return fail("save_drawing_picture: no window " + std::to_string(window));
  // Lets waiting resize and paint events run first, so the picture shows the current state.
  process_events();
  // Renders the view through its paintEvent, so paint routine output and direct drawing are
  // included, unlike in save_window_drawing.
  const QImage img = w->view->grab().toImage();
  if (!wkit::write_png(path, wkit::detail::to_picture(img))) return fail("save_drawing_picture: " + path + " not written");
  return true;
}

}  // namespace rwkit
