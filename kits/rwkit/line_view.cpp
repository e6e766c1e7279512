/*
 * Keeps text as parallel vectors of lines and colours and paints the rows in sight, with a mark
 * and an optional typed line on top. Appending only stores the line and sets pending_; settle()
 * later brings the scroll bars up to date, once for a whole batch. Until then top() works out
 * where the view will stand, so painting and hit testing agree with the coming scroll position.
 * Code that moves the bars or edits the text therefore calls settle() first. The window's update
 * requests also pass through eventFilter(), which spaces them out.
 */
#include "kits/rwkit/line_view.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QTimer>

namespace rwkit::detail {

LineView::LineView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // eventFilter() compares against window(), so the filter has to sit on the top-level window, not
  // on the direct parent.
  if (parent) parent->window()->installEventFilter(this);
}

namespace {
constexpr int frame_ms = 16;
}

// Returning true swallows the update request, and a timer posts a new one for the rest of the
// frame. If the last repaint was 5 ms ago, the timer runs 11 ms; further requests meanwhile are
// dropped, since the one to come covers them.
bool LineView::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::UpdateRequest || o != window()) return false;
  if (held_) return true;  // the frame's repaint is on its way
  if (isVisible() && painted_.isValid() && painted_.elapsed() < frame_ms) {
    held_ = true;
    QTimer::singleShot(frame_ms - int(painted_.elapsed()), this, [this] {
      held_ = false;
      // With the clock invalid, the request posted next passes the elapsed-time test instead of
      // being held again.
      painted_.invalidate();
      QCoreApplication::postEvent(window(), new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    });
    return true;
  }
  painted_.start();
  return false;
}

// At least 1, because other methods divide by it.
int LineView::line_height() const { return std::max(1, fontMetrics().lineSpacing()); }

// The scroll bars follow the appended lines once the caller is back in the
// event loop (or asks where the text stands), not after every line.
void LineView::append(const QString& line, int colour) {
  if (!pending_) {
    // Sampled at the first line of a batch only, while the bar still shows where the reader stood.
    // A reader who has scrolled up is left in place.
    follow_ = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    pending_ = true;
    QTimer::singleShot(0, this, [this] { settle(); });
  }
  lines_.push_back(line);
  colours_.push_back(colour);
  widest_ = std::max(widest_, int(line.size()));
  const int shown = line_rect(count() - 1).top();
  if (shown >= 0 && shown < viewport()->height()) viewport()->update();
}

void LineView::settle() {
  if (!pending_) return;
  // Cleared before adjust(), since a changed range can show a scroll bar, resize the viewport and
  // come back here through resizeEvent().
  pending_ = false;
  adjust();
  // Must follow adjust(), which raises the maximum to the new end.
  if (follow_) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

int LineView::visible_lines() const { return std::max(1, viewport()->height() / line_height()); }

void LineView::set_text(const QString& text) {
  settle();
  lines_.clear();
  colours_.clear();
  widest_ = 0;
  for (const QString& l : text.split('\n')) {
    lines_.push_back(l.endsWith('\r') ? l.chopped(1) : l);
    colours_.push_back(-1);
    widest_ = std::max(widest_, int(lines_.back().size()));
  }
  // A final newline ends the last line and does not begin another: "a\nb\n" splits into "a", "b"
  // and "", and the empty piece is dropped.
  if (text.endsWith('\n')) lines_.pop_back(), colours_.pop_back();
  adjust();
  viewport()->update();
}

QString LineView::text() const {
  QString all;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) all += '\n';
    all += lines_[i];
  }
  return all;
}

// The anchor is where the mark began and the caret where it is now; dragging upwards puts the
// caret first. Readers of the mark take the ends from here, in text order.
std::pair<LineView::Pos, LineView::Pos> LineView::ordered() const {
  const bool before = anchor_.line < caret_.line || (anchor_.line == caret_.line && anchor_.col <= caret_.col);
  return before ? std::pair{anchor_, caret_} : std::pair{caret_, anchor_};
}

// A plain click sets both ends to the same place, which counts as no mark.
bool LineView::has_mark() const {
  return anchor_.line >= 0 && caret_.line >= 0 && (anchor_.line != caret_.line || anchor_.col != caret_.col);
}

QString LineView::marked() const {
  if (!has_mark()) return {};
  const auto [a, b] = ordered();
  QString out;
  for (int l = a.line; l <= b.line; ++l) {
    const QString& t = lines_[std::size_t(l)];
    const int from = l == a.line ? a.col : 0, to = l == b.line ? b.col : int(t.size());
    if (l > a.line) out += '\n';
    // A negative length would make mid() take the whole rest of the line, so it is held at 0.
    out += t.mid(from, std::max(0, to - from));
  }
  return out;
}

void LineView::clear_mark() {
  anchor_ = caret_ = Pos{};
  viewport()->update();
}

void LineView::mark_all() {
  if (lines_.empty()) return;
  anchor_ = Pos{0, 0};
  caret_ = Pos{count() - 1, int(lines_.back().size())};
  viewport()->update();
}

void LineView::scroll_to(int line, int column) {
  // Lines still pending would otherwise move the view to the end after this call.
  settle();
  verticalScrollBar()->setValue(std::max(0, line));
  horizontalScrollBar()->setValue(std::max(0, column) * fontMetrics().averageCharWidth());
}

// While a batch is pending and followed, the bar is out of date, so the place it will move to is
// computed from the line count.
int LineView::top() const {
  return pending_ && follow_ ? std::max(0, count() - visible_lines()) : verticalScrollBar()->value();
}

QRect LineView::line_rect(int line) const {
  return QRect(0, (line - top()) * line_height(), viewport()->width(), line_height());
}

void LineView::begin_input() {
  append(QString());
  // Taken after append(), so that it is the index of the new empty line.
  input_ = count() - 1;
  ended_ = false;
  show_end();
  setFocus();
}

QString LineView::input() const { return input_ >= 0 && input_ < count() ? lines_[std::size_t(input_)] : QString(); }

// Only the index is dropped; the typed text stays as an ordinary line.
void LineView::end_input() { input_ = -1; }

void LineView::adjust() {
  const int visible = visible_lines();
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setSingleStep(1);
  // The value is the top line, so 100 lines with 20 visible give a range of 0 to 80, and text that
  // fits gives 0.
  verticalScrollBar()->setRange(0, std::max(0, count() - visible));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
  // An estimate from the average character width, plus 4 pixels of margin on either side.
  horizontalScrollBar()->setRange(0, std::max(0, widest_ * fontMetrics().averageCharWidth() + 8 - viewport()->width()));
}

void LineView::show_end() {
  settle();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

int LineView::x_of(int line, int col) const {
  return 4 - horizontalScrollBar()->value() + fontMetrics().horizontalAdvance(lines_[std::size_t(line)].left(col));
}

LineView::Pos LineView::at(QPoint p) const {
  if (lines_.empty()) return {};
  const int line = std::clamp(top() + p.y() / line_height(), 0, count() - 1);
  const QString& t = lines_[std::size_t(line)];
  // A click goes to the nearer edge of a character. For one that spans x 4 to 12 the middle is 8,
  // so x 9 gives the column after it and x 8 the column before.
  int col = 0;
  while (col < t.size() && (x_of(line, col) + x_of(line, col + 1)) / 2 < p.x()) ++col;
  return Pos{line, col};
}

void LineView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  settle();
  // settle() does nothing without pending lines, but the page and ranges depend on the new size in
  // either case.
  adjust();
}

// Printable ASCII goes through a glyph table of the font, without shaping
// (a page of lines then paints many times faster); other text is shaped.
void LineView::draw_line(QPainter& p, QPointF at, const QString& text) {
  if (glyphs_font_ != font()) {
    glyphs_font_ = font();
    raw_ = QRawFont::fromFont(font());
    QString ascii;
    for (int c = 32; c < 127; ++c) ascii += QChar(c);
    const QList<quint32> idx = raw_.glyphIndexesForString(ascii);
    const QList<QPointF> adv = raw_.advancesForGlyphIndexes(idx);
    // Slot 0 is the space, character 32, so 'A' (65) is in slot 33.
    for (int c = 0; c < 95 && c < idx.size(); ++c) glyph_[std::size_t(c)] = idx[c], advance_[std::size_t(c)] = adv[c].x();
  }
  QList<quint32> idx;
  QList<QPointF> pos;
  idx.reserve(text.size());
  pos.reserve(text.size());
  double x = 0;
  for (QChar ch : text) {
    const int c = ch.unicode() - 32;
    // One character outside the table sends the whole line to drawText(). Nothing has been drawn
    // yet, so no part appears twice.
    if (c < 0 || c >= 95 || !raw_.isValid()) {
      p.drawText(at, text);
      return;
    }
    // A space moves x on but needs no glyph.
    if (c > 0) idx.push_back(glyph_[std::size_t(c)]), pos.push_back(QPointF(x, 0));
    x += advance_[std::size_t(c)];
  }
  if (idx.isEmpty()) return;
  QGlyphRun run;
  run.setRawFont(raw_);
  run.setGlyphIndexes(idx);
  run.setPositions(pos);
  p.drawGlyphRun(at, run);
}

void LineView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setFont(font());
  const int h = line_height(), ascent = fontMetrics().ascent();
  // One row more than fits, for a line cut off at the lower edge, but never past the last line.
  const int first = top(), last = std::min(count() - 1, first + viewport()->height() / h + 1);
  const bool mark = has_mark();
  const auto [a, b] = ordered();
  const QColor ink = palette().color(QPalette::Text);
  for (int l = first; l <= last; ++l) {
    const int y = (l - first) * h;
    if (mark && l >= a.line && l <= b.line) {
      const int x1 = x_of(l, l == a.line ? a.col : 0);
      // Lines the mark runs on from get 4 pixels more, so that even an empty one shows it.
      const int x2 = l == b.line ? x_of(l, b.col) : x_of(l, int(lines_[std::size_t(l)].size())) + 4;
      p.fillRect(QRect(x1, y, std::max(0, x2 - x1), h), palette().color(QPalette::Highlight));
    }
    const int c = colours_[std::size_t(l)];
    // The low byte is red, the order rgb() packs.
    p.setPen(c < 0 ? ink : QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255));
    draw_line(p, QPointF(x_of(l, 0), y + ascent), lines_[std::size_t(l)]);
    if (mark && l >= a.line && l <= b.line) {
      // the marked part in the highlighted text colour
      const int from = l == a.line ? a.col : 0, to = l == b.line ? b.col : int(lines_[std::size_t(l)].size());
      p.setPen(palette().color(QPalette::HighlightedText));
      // Drawn over the line already painted in its own colour, so it has to come after
      // draw_line().
      p.drawText(QPoint(x_of(l, from), y + ascent), lines_[std::size_t(l)].mid(from, std::max(0, to - from)));
    }
  }
  if (input_ >= 0 && input_ >= first && input_ <= last) {
    const int x = x_of(input_, int(lines_[std::size_t(input_)].size()));
    p.fillRect(QRect(x, (input_ - first) * h, 1, h), ink);  // the caret of the typed line
  }
}

void LineView::mousePressEvent(QMouseEvent* e) {
  settle();
  if (e->button() != Qt::LeftButton) return;
  anchor_ = caret_ = at(e->position().toPoint());
  dragging_ = true;
  viewport()->update();
}

void LineView::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  caret_ = at(e->position().toPoint());
  viewport()->update();
}

void LineView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  caret_ = at(e->position().toPoint());
  viewport()->update();
  if (has_mark() && marked_by_mouse) marked_by_mouse(e->position().toPoint());
}

void LineView::keyPressEvent(QKeyEvent* e) {
  settle();
  // Copy and select-all are tested before typing, so they work during input as well.
  if (e->matches(QKeySequence::Copy)) {
    if (has_mark()) QGuiApplication::clipboard()->setText(marked());
    return;
  }
  if (e->matches(QKeySequence::SelectAll)) return mark_all();
  if (input_ >= 0) {
    QString& t = lines_[std::size_t(input_)];
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      // Only raises the flag; the line stays open until the caller has read input() and called
      // end_input().
      ended_ = true;
      return;
    }
    if (e->key() == Qt::Key_Backspace) {
      if (!t.isEmpty()) t.chop(1);
    } else if (!e->text().isEmpty() && e->text()[0].isPrint()) {
      t += e->text();
      widest_ = std::max(widest_, int(t.size()));
      adjust();
    }
    show_end();
    viewport()->update();
    return;
  }
  // With no typed line the keys scroll. The bar clamps what it is given, so no bounds are tested
  // here.
  QScrollBar* v = verticalScrollBar();
  switch (e->key()) {
    case Qt::Key_Up: v->setValue(v->value() - 1); break;
    case Qt::Key_Down: v->setValue(v->value() + 1); break;
    case Qt::Key_PageUp: v->setValue(v->value() - v->pageStep()); break;
    case Qt::Key_PageDown: v->setValue(v->value() + v->pageStep()); break;
    case Qt::Key_Home: v->setValue(0); break;
    case Qt::Key_End: v->setValue(v->maximum()); break;
    default: QAbstractScrollArea::keyPressEvent(e);
  }
}

}  // namespace rwkit::detail
