// Mouse call-backs with event masks, the rubber band, pixel fractions.
#include <QApplication>
#include <QMouseEvent>

#include "kits/rwkit/core_state.h"

namespace rwkit {

using namespace detail;

namespace {

// Puts the corners in order whichever way the drag went: (50, 10) and (20, 40) give top left (20,
// 10) and bottom right (50, 40).
QRect spanned(QPoint a, QPoint b) {
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// Adds up the buttons and modifiers held at the event: a right press with Ctrl gives 2 + 8 = 10.
// On a release the button just let go is no longer in buttons().
int keys_of(const QMouseEvent* e) {
  int k = 0;
  if (e->buttons() & Qt::LeftButton) k |= 1;
  if (e->buttons() & Qt::RightButton) k |= 2;
  if (e->modifiers() & Qt::ShiftModifier) k |= 4;
  if (e->modifiers() & Qt::ControlModifier) k |= 8;
  return k;
}

// Calls the window's routine when the mask takes the event; the routine may
// replace itself or close the window, so it is copied first.
void deliver(int handle, int event, QPoint p1, QPoint p2, QRect r, int keys) {
  Win* w = find(handle);
  if (!w || !w->mouse || !(w->mask & event)) return;
  const MouseRoutine routine = w->mouse;
  routine(event, Point{p1.x(), p1.y()}, Point{p2.x(), p2.y()}, handle,
          Rect{r.left(), r.top(), r.right(), r.bottom()}, keys);
}

}  // namespace

// A left press only notes the place, since the release decides between click and rectangle. A
// right click is reported at once.
void View::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::LeftButton) {
    pressed_ = true;
    dragging_ = false;
    from_ = p;
  } else if (e->button() == Qt::RightButton) {
    deliver(handle_, MouseRightClick, p, p, QRect(p, p), keys_of(e));
  }
}

void View::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  Win* w = detail::find(handle_);
  if (pressed_ && w && (w->mask & MouseRectangle)) {
    // Small jitter stays a click: with a drag distance of 10, a move of 6 across and 5 down adds
    // up to 11 and starts the rectangle. Once started, moving back does not undo it.
    if (!dragging_ && (p - from_).manhattanLength() >= QApplication::startDragDistance()) dragging_ = true;
    if (dragging_) {
      band = spanned(from_, p);
      update();
    }
  }
  deliver(handle_, MouseMove, p, pressed_ ? from_ : p, QRect(), keys_of(e));
}

void View::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pressed_) return;
  const QPoint p = e->position().toPoint();
  // The drag state is cleared before the routine runs, because the routine may close the window or
  // handle further events.
  pressed_ = false;
  const bool dragged = dragging_;
  dragging_ = false;
  if (!band.isNull()) {
    band = QRect();
    update();
  }
  if (dragged) {
    const QRect r = spanned(from_, p);
    deliver(handle_, MouseRectangle, r.topLeft(), r.bottomRight(), r, keys_of(e));
  } else {
    // Reports the point of the press, so slight movement before the release does not shift the
    // click.
    deliver(handle_, MouseLeftClick, from_, from_, QRect(from_, from_), keys_of(e));
  }
}

bool capture_mouse_events(int window, MouseRoutine routine, int mask) {
  Win* w = find(window);
  if (!w) return fail("Invalid Window handle in CAPTURE_MOUSE_EVENTS");
  // One routine per window: a new capture replaces both the routine and its mask.
  w->mouse = std::move(routine);
  w->mask = mask;
  return true;
}

bool release_mouse(int window) {
  Win* w = find(window);
  if (!w) return fail("Invalid Window handle in RELEASE_MOUSE");
  w->mouse = {};
  w->mask = 0;
  return true;
}

// Pixel 200 of a view 800 wide gives 0.25. The result is not clamped, so points outside the view
// fall below 0 or above 1; a missing, minimised or zero-width view gives 0.
double x_pixel_to_portion(int window, int x) {
  Win* w = find(window);
  if (!w || !w->view || w->view->width() <= 0 || w->top->isMinimized()) return 0;
  return double(x) / w->view->width();
}

double y_pixel_to_portion(int window, int y) {
  Win* w = find(window);
  if (!w || !w->view || w->view->height() <= 0 || w->top->isMinimized()) return 0;
  return double(y) / w->view->height();
}

void point_to_portion(int window, Point p, double& fx, double& fy) {
  fx = x_pixel_to_portion(window, p.x);
  fy = y_pixel_to_portion(window, p.y);
}

}  // namespace rwkit
