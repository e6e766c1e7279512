// Every top-level window of both kits inside the available area of its
// screen: no larger than the area with its frame, at the position the program
// asked for when it fits there, else centred on its parent (the area's centre
// for a window without one), and never across an edge of the area.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QThread>

#include <algorithm>

#include "kits/wkit/kit_state.h"

namespace wkit::detail {

namespace {

// The frame of a shown window when the window manager has put one on it.
bool frame_of(const QWidget* w, QMargins& m) {
  if (!w || !w->isVisible()) return false;
  const QRect f = w->frameGeometry(), g = w->geometry();
  if (f == g) return false;
  m = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  return true;
}

bool offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

// The frame a window has, or is expected to get: its own, that of another
// shown window, none offscreen, else room for a common title bar.
QMargins expected_frame(const QWidget* w) {
  QMargins m;
  if (frame_of(w, m)) return m;
  for (const QWidget* t : QApplication::topLevelWidgets())
    if (t != w && frame_of(t, m)) return m;
  return offscreen() ? QMargins() : QMargins(4, 30, 4, 4);
}

const QWidget* shown(const QWidget* parent) { return parent && parent->isVisible() ? parent : nullptr; }

QRect available_area(const QWidget* w, const QWidget* parent) {
  QScreen* sc = shown(parent) ? parent->screen() : w->screen();
  if (!sc) sc = QGuiApplication::primaryScreen();
  return sc ? sc->availableGeometry() : QRect(0, 0, 1280, 1024);
}

}  // namespace

void fit_on_screen(QWidget* w, const QWidget* parent, std::optional<QPoint> wanted) {
  if (!w) return;
  const QRect area = available_area(w, parent);
  const QMargins m = expected_frame(w);
  const QSize room(std::max(area.width() - m.left() - m.right(), 1), std::max(area.height() - m.top() - m.bottom(), 1));
  QSize size = w->size();
  // A window cut in height scrolls: leave the scroll bar its width.
  if (size.height() > room.height() && size.width() < room.width())
    size.rwidth() = std::min(room.width(), size.width() + w->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
  size = size.boundedTo(room);
  if (size != w->size()) {
    if (w->minimumSize() == w->maximumSize()) {
      w->setFixedSize(size);
    } else {
      w->setMinimumSize(w->minimumSize().boundedTo(size));
      w->resize(size);
    }
  }
  const QSize outer = size.grownBy(m);
  QPoint at;
  if (wanted && area.contains(QRect(*wanted, outer))) {
    at = *wanted;
  } else {
    const QPoint centre = shown(parent) ? parent->frameGeometry().center() : area.center();
    at = centre - QPoint(outer.width() / 2, outer.height() / 2);
  }
  at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
  at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
  w->move(at);
}

void show_on_screen(QWidget* w, const QWidget* parent, std::optional<QPoint> wanted) {
  if (!w) return;
  fit_on_screen(w, parent, wanted);
  w->show();
  QCoreApplication::processEvents();
  // The window manager frames the window a little later: fit again with the
  // frame it got (none comes without a window manager).
  QMargins m;
  QElapsedTimer clock;
  clock.start();
  while (!offscreen() && !frame_of(w, m) && clock.elapsed() < 400) {
    QThread::msleep(10);
    QCoreApplication::processEvents();
  }
  if (frame_of(w, m)) fit_on_screen(w, parent, wanted);
}

void natural_size(QWidget* w) {
  w->adjustSize();  // a window's own rule caps it at two thirds of the screen
  w->resize(w->size().expandedTo(w->sizeHint()));
}

QScrollArea* scrolling_body(QWidget* body) {
  // The sizes a scroll area asks for are those of its body, the smallest one
  // within most of the screen: a dialog that fits is laid out as it would be
  // without one, and one that does not scrolls.
  class Body_Scroll : public QScrollArea {
   public:
    QSize sizeHint() const override {
      const int f = 2 * frameWidth();
      return widget() ? widget()->sizeHint() + QSize(f, f) : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override {
      if (!widget()) return QScrollArea::minimumSizeHint();
      const int f = 2 * frameWidth();
      const QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen();
      const QSize area = sc ? sc->availableGeometry().size() : QSize(1280, 1024);
      const QSize room(area.width() * 9 / 10, area.height() * 3 / 4);
      QSize want = widget()->minimumSizeHint() + QSize(f, f);
      // Cut in height, the body keeps its width beside the scroll bar.
      if (want.height() > room.height()) want.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
      return want.boundedTo(room).expandedTo(QScrollArea::minimumSizeHint());
    }
  };
  auto* s = new Body_Scroll;
  s->setFrameShape(QFrame::NoFrame);
  s->setWidgetResizable(true);
  s->setWidget(body);
  return s;
}

}  // namespace wkit::detail
