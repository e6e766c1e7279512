// Kit start, handles, the main window and the message loop.
#include "kits/rwkit/rwkit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>

#include "kits/rwkit/core_state.h"
#include "kits/wkit/wkit.h"

namespace rwkit {

namespace detail {

Kit& kit() {
  static Kit k;
  return k;
}

// Always false, so a caller can record the reason and leave in one statement. The text stays until
// the next failure or clear_error().
bool fail(const std::string& why) {
  kit().error = why;
  return false;
}

// Entries of closed windows can still be in the map, so a handle counts as live only while the
// entry is not destroyed and its widget exists. Callers get null for everything else.
Win* find(int handle) {
  auto& w = kit().windows;
  const auto it = w.find(handle);
  if (it == w.end() || it->second->destroyed || !it->second->top) return nullptr;
  return it->second.get();
}

namespace {

// Returns a reference so that message_loop() can set and reset the pointer. It is null while no
// loop runs, hence the tests before quit().
QEventLoop*& loop() {
  static QEventLoop* l = nullptr;
  return l;
}

// Close requests go to the window's close routine (0 keeps it open); the
// NUM and CAPS keys are followed for the status bar.
class Watcher : public QObject {
 public:
  explicit Watcher(bool keys) : keys_(keys) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (keys_) return watch_keys(o, e);
    return watch_close(o, e);
  }

 private:
  bool keys_;

  static bool watch_keys(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && o->isWidgetType()) {
      const auto* k = static_cast<QKeyEvent*>(e);
      const int key = k->key();
      // a key press reaches the focus widget and, unused, each widget above it: count it once
      QWidget* focus = QApplication::focusWidget();
      // With no focus widget the press is counted at the window itself. NumLock pressed in a text
      // field passes the field, its parent and the window, but flips num_lock once, at the field.
      const bool first = focus ? o == focus : static_cast<QWidget*>(o)->isWindow();
      if ((key == Qt::Key_NumLock || key == Qt::Key_CapsLock) && !k->isAutoRepeat() && first) {
        (key == Qt::Key_NumLock ? kit().num_lock : kit().caps_lock) ^= true;
        for (auto& [h, w] : kit().windows)
          if (w->main && !w->destroyed) refresh_status(*w);
      }
    }
    return false;
  }

  static bool watch_close(QObject* o, QEvent* e) {
    if (e->type() != QEvent::Close) return false;
    const QVariant h = o->property("rwkit_handle");
    if (!h.isValid()) return false;
    Win* w = find(h.toInt());
    if (!w || o->property("rwkit_closing").toBool()) return false;
    // Only 0 from the routine vetoes the close. A window without a routine closes at once.
    if (w->close && w->close(w->handle) == 0) {
      e->ignore();
      return true;
    }
    const int handle = w->handle;
    const bool was_main = w->main;
    // From here find() no longer returns this window, so nothing reached through its handle can
    // use it while it is being taken down.
    w->destroyed = true;
    forget_window(handle);
    o->setProperty("rwkit_closing", true);
    // The widget is still handling its Close event, so its deletion has to wait for the event
    // loop.
    static_cast<QWidget*>(o)->deleteLater();
    if (was_main) {
      kit().main = 0;
      if (loop()) loop()->quit();
    }
    return false;
  }
};

Watcher& watcher() {
  static Watcher w(false);
  return w;
}

Watcher& key_watcher() {
  static Watcher w(true);
  return w;
}

}  // namespace

// Searches the map directly because find() would return null here: watch_close() has already
// marked the window destroyed. The entry itself stays in the map.
void forget_window(int handle) {
  Win* w = nullptr;
  const auto it = kit().windows.find(handle);
  if (it != kit().windows.end()) w = it->second.get();
  if (!w) return;
  w->destroyed = true;
  if (w->clock) w->clock->deleteLater(), w->clock = nullptr;
  // Drawing targets of the window go with it, but bitmaps outlive it. erase() hands back the next
  // iterator, which keeps the walk valid.
  for (auto t = kit().targets.begin(); t != kit().targets.end();)
    t = t->second->window == handle && t->second->kind != Surface::Kind::Bitmap ? kit().targets.erase(t) : std::next(t);
}

// The filter ignores a widget without the rwkit_handle property, so both steps are needed for the
// close routine to be asked.
void watch(QWidget* top, int handle) {
  top->setProperty("rwkit_handle", handle);
  top->installEventFilter(&watcher());
}

// Turns fractions of the screen into pixels, rounded to the nearest. On a screen 1920 wide, left
// 0.25 gives 480; a width of 0.0001 rounds to 0 and is raised to 1.
QRect screen_rect(double left, double top, double width, double height) {
  const int sw = wkit::screen_width(), sh = wkit::screen_height();
  return QRect(int(left * sw + 0.5), int(top * sh + 0.5), std::max(1, int(width * sw + 0.5)),
               std::max(1, int(height * sh + 0.5)));
}

}  // namespace detail

using namespace detail;

bool initialise_kit() {
  if (kit().started) return true;
  if (!wkit::WInitialise()) return fail("the kit cannot start: " + wkit::error_text());
  qApp->installEventFilter(&key_watcher());
  // Dialogs and notice boxes take the kit's windows as their parents.
  set_window_lookup([](int handle) -> void* {
    Win* w = find(handle);
    return w ? static_cast<QWidget*>(w->top) : nullptr;
  });
  kit().started = true;
  return true;
}

std::string last_error() { return kit().error; }
void clear_error() { kit().error.clear(); }

// Red sits in the lowest byte: rgb(255, 128, 0) is 255 + 128 * 256 = 33023. Each part keeps its
// low eight bits only, so 256 counts as 0.
int rgb(int red, int green, int blue) { return (red & 255) | (green & 255) << 8 | (blue & 255) << 16; }

int main_window() { return find(kit().main) ? kit().main : 0; }

namespace {
CommandRoutine dispatcher() {
  Win* w = find(kit().main);
  return w ? w->control : CommandRoutine{};
}
}  // namespace

// The program's own routine comes first and takes a command by returning 1. Only commands with
// KitCommandBit then fall through to the kit's answers; 0 means nobody took it.
int send_command(int command) {
  const CommandRoutine control = dispatcher();
  if (control && control(command) == 1) return 1;
  if (!(command & KitCommandBit)) return 0;
  Win* w = find(kit().main);
  if (command == CommandClose && w) {
    // Goes through watch_close(), so the close routine can still keep the window open although the
    // command counts as taken.
    w->top->close();
    return 1;
  }
  if (command == CommandHelpOnHelp) {
    wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Information, 1,
                      "Choose an entry of the Help menu to read a guide; the status bar shows what each menu item does.",
                      "Help on help");
    return 1;
  }
  return 0;
}

void message_loop() {
  if (!find(kit().main)) return;
  QEventLoop l;
  loop() = &l;
  kit().loop_running = true;
  // under a script its steps run whenever the loop is idle, one at a time
  QTimer steps;
  // A script step may run an event loop of its own, in which the timer fires again; the flag stops
  // a second step from starting inside the first.
  bool busy = false;
  QObject::connect(&steps, &QTimer::timeout, &l, [&busy] {
    if (busy || !wkit::scripted()) return;
    busy = true;
    script_tick();
    busy = false;
  });
  steps.start(0);
  l.exec();
  kit().loop_running = false;
  // The loop lives on this stack frame, so the pointer must not outlast it.
  loop() = nullptr;
}

void end_message_loop() {
  if (loop()) loop()->quit();
}

void process_events() {
  QCoreApplication::processEvents();
  // processEvents() alone does not carry out deleteLater(), so those deletions are sent
  // explicitly. The second pass handles what they set off.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

}  // namespace rwkit
