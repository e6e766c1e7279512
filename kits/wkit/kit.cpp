// Kit start, windows and panes, the message queue and its pull loop, timers.
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QStatusTipEvent>
#include <QVBoxLayout>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QScreen>
#include <QSplitter>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "platform/os.h"
#include "kits/wkit/kit_state.h"
#include "kits/wkit/mouse_keys.h"

namespace wkit {
namespace detail {

// Holds the kit's one State and runs everything around it: start, windows, panes, editors, timers
// and the message queue. Qt events of the kit's windows pass through EventFilter, become Messages
// in State::queue, and are pulled out by wait_message or peek_message. Windows are known by
// handle: 0 is the root, and children and panes take numbers from next_handle. WInitialise has to
// come before a window is opened. A Canvas keeps its drawing in a picture of its own, so a repaint
// can restore it without the program.
State& state() {
  static State s;
  return s;
}

// Keeps the newest error only, cut to 150 bytes. The flag stays up until clear_error.
void set_error(const std::string& text) {
  state().err = true;
  state().err_text = text.substr(0, 150);
}

// A record whose top widget is null counts as no window, so callers can use w->top after a
// non-null result. The pointer leads into State::windows and must not be kept past an erase.
Window* find_window(int handle) {
  auto it = state().windows.find(handle);
  if (it == state().windows.end() || !it->second.top) return nullptr;
  return &it->second;
}

// Every message is queued; the kinds switched off are dropped when the
// program takes them, so a kind switched on by one message is delivered for
// the messages queued behind it.
void push(const Message& m) {
  const int k = static_cast<int>(m.kind);
  // The kind is the index into State::enabled. take_enabled and queued_messages use it without a
  // check, so this range test has to stay at the door of the queue.
  if (k <= 0 || k >= 16) return;
  state().queue.push_back(m);
}

Canvas::Canvas(int handle, QWidget* parent) : QWidget(parent), handle_(handle) {
  // With tracking on, mouse moves arrive also while no button is held.
  setMouseTracking(true);
  // Tells Qt not to clear the area before a paint; paintEvent covers it whole with the picture, so
  // clearing would only cost time and flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Fits the picture to the widget before handing it out. Going from 300x200 to 400x200 keeps the
// old drawing at the top left and adds a white strip 100 pixels wide; going smaller loses what is
// cut off.
QImage& Canvas::picture() {
  if (picture_.size() != size()) {
    // At least 1x1, since a painter cannot work on an image without pixels.
    QImage grown(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    grown.fill(Qt::white);
    if (!picture_.isNull()) {
      QPainter p(&grown);
      p.drawImage(0, 0, picture_);
    }
    picture_ = grown;
  }
  return picture_;
}

// The flag tells paintEvent that the kit itself asked for this paint. Without it the paint would
// queue an Expose, the program would draw in answer, and that would go round without end.
void Canvas::repaint_now() {
  own_update_ = true;
  repaint();
}

QImage Canvas::shown() {
  // A copy, so that the overlay shapes get into the result but not into the kept picture.
  QImage img = picture().copy();
  if (!overlay_.empty()) {
    QPainter p(&img);
    paint_shapes(p, overlay_);
  }
  return img;
}

namespace {

// With WKIT_TRACE naming a file, every repaint of a drawing area is logged
// there as "milliseconds-since-1970 paint handle width height", every
// repaint of a top-level window (main window, child window or dialog) as
// "ms window width height", and every window brought back on screen
// (repainted from its kept picture) as "ms expose", so that a test can
// measure how soon a window answers.
const std::optional<std::string>& trace_path() {
  static const std::optional<std::string> path = platform::get_env("WKIT_TRACE");
  return path;
}

void trace_line(const std::string& what) {
  const auto& path = trace_path();
  if (!path || path->empty()) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
  // Opened and closed for each line, so that a reader of the file sees the line as soon as it is
  // logged.
  if (std::FILE* f = std::fopen(path->c_str(), "a")) {
    std::fprintf(f, "%lld %s\n", static_cast<long long>(ms), what.c_str());
    std::fclose(f);
  }
}

void trace_paint(int handle, QSize size) {
  // Tested here as well, to spare building the text on each paint when tracing is off.
  if (trace_path() && !trace_path()->empty())
    trace_line("paint " + std::to_string(handle) + " " + std::to_string(size.width()) + " " +
               std::to_string(size.height()));
}

class Expose_Trace : public QObject {
 public:
  // Installed on the application, it sees the events of all objects in the main thread. It only
  // watches: the result is always false, so each event goes on to its receiver.
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::Expose && obj->isWindowType() && static_cast<QWindow*>(obj)->isExposed())
      trace_line("expose");
    if (ev->type() == QEvent::Paint && obj->isWidgetType() && static_cast<QWidget*>(obj)->isWindow()) {
      const QWidget* w = static_cast<QWidget*>(obj);
      trace_line("window " + std::to_string(w->width()) + " " + std::to_string(w->height()));
    }
    return false;
  }
};

}  // namespace

void Canvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, picture());
  // The overlay goes on the screen only, over the picture, so it can be changed or removed without
  // redrawing what lies below.
  paint_shapes(p, overlay_);
  trace_paint(handle_, size());
  if (own_update_) {
    own_update_ = false;
    return;
  }
  // Under an OpenGL view, which shows its last frame by itself, a repaint
  // (the view's own frame repaints the area under it) asks the program for
  // nothing: an expose would have it draw again and again.
  if (const auto* gl = findChild<QWidget*>("telk_gl_view", Qt::FindDirectChildrenOnly); gl && gl->isVisible()) return;
  Message m;
  m.kind = MessageKind::Expose;
  m.window = handle_;
  push(m);
}

// Fits the picture at once, so that drawing done before the next paint already has the full new
// size.
void Canvas::resizeEvent(QResizeEvent*) { picture(); }

namespace {

int mouse_button(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return static_cast<int>(MouseButton::Left);
    case Qt::MiddleButton: return static_cast<int>(MouseButton::Middle);
    case Qt::RightButton: return static_cast<int>(MouseButton::Right);
    // Further buttons give 0; their press and release are still queued, with 0 as the button.
    default: return 0;
  }
}

// Turns the Qt events of our windows into messages.
class EventFilter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    // The canvas has to be tested first, since it is a QWidget too and its mouse events need their
    // own path.
    if (auto* c = dynamic_cast<Canvas*>(obj)) return canvas_event(c, ev);
    if (auto* w = qobject_cast<QWidget*>(obj); w && w->isWindow()) return window_event(w, ev);
    return false;
  }

 private:
  static bool canvas_event(Canvas* c, QEvent* ev) {
    const auto t = ev->type();
    if (t == QEvent::Wheel) return wheel_event(c, static_cast<QWheelEvent*>(ev));
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
      return false;
    auto* me = static_cast<QMouseEvent*>(ev);
    Message m;
    m.window = c->handle();
    m.kind = t == QEvent::MouseButtonPress     ? MessageKind::ButtonDown
             : t == QEvent::MouseButtonRelease ? MessageKind::ButtonUp
                                               : MessageKind::MouseMove;
    // A move has no button of its own, so value1 is left alone; the buttons held during it are in
    // keys.
    if (m.kind != MessageKind::MouseMove) m.value1 = mouse_button(me->button());
    m.keys = mouse_key_bits(me->modifiers(), me->buttons());
    // Qt counts pixels from the top left corner of the canvas; the message carries the user units
    // of that window's frame.
    pixels_to_units(m.window, me->position().x(), me->position().y(), m.x, m.y);
    push(m);
    return false;
  }

  // Each notch of the wheel is a press and release of button 4 (forward) or 5.
  static bool wheel_event(Canvas* c, QWheelEvent* we) {
    // Qt reports 120 for a notch. A delta of -240 gives -2, so two pairs of press and release of
    // the back button are queued.
    const int notches = we->angleDelta().y() / 120;
    Message m;
    m.window = c->handle();
    m.value1 = static_cast<int>(notches > 0 ? MouseButton::WheelForward : MouseButton::WheelBack);
    pixels_to_units(m.window, we->position().x(), we->position().y(), m.x, m.y);
    for (int i = 0; i < std::abs(notches); ++i) {
      m.kind = MessageKind::ButtonDown;
      push(m);
      m.kind = MessageKind::ButtonUp;
      push(m);
    }
    // The wheel event ends here, whereas presses and moves also go on to the widget.
    return true;
  }

  static bool window_event(QWidget* w, QEvent* ev) {
    const int h = handle_of_top(w);
    // Windows that are not in the kit's table, such as Qt's own boxes, are left to Qt.
    if (h < 0) return false;
    // The root is a QMainWindow, which shows status tips by itself; child windows are plain
    // widgets and need this step.
    if (ev->type() == QEvent::StatusTip && w != state().root) {
      show_status_tip(h, static_cast<QStatusTipEvent*>(ev)->tip());
      return true;
    }
    if (ev->type() == QEvent::Close) {
      // Set by destroy(): the kit itself is closing the window, so the event may pass. Otherwise
      // the close is refused and becomes a CloseRequest, and the window stays until the program
      // closes it.
      if (w->property("telk_closing").toBool()) return false;
      ev->ignore();
      Message m;
      m.kind = MessageKind::CloseRequest;
      m.window = h;
      push(m);
      return true;
    }
    if (ev->type() == QEvent::Resize) {
      const QSize now = static_cast<QResizeEvent*>(ev)->size();
      // The size last known to the program. The opening calls note their size here too, so that a
      // window opened at 800x600 does not report that same size as a change.
      const QSize last = w->property("telk_size").toSize();
      if (now != last) {
        w->setProperty("telk_size", now);
        Message m;
        m.kind = MessageKind::Resize;
        m.window = h;
        m.value1 = now.width();
        m.value2 = now.height();
        push(m);
      }
    }
    return false;
  }

  // Panes have records whose top is the root window. They are passed over, so an event of the root
  // yields handle 0 and not that of a pane; -1 means the widget is not one of the kit's.
  static int handle_of_top(QWidget* w) {
    for (auto& [h, win] : state().windows)
      if (win.top == w && (h == 0 || win.top != state().root)) return h;
    return -1;
  }
};

// Under no display the offscreen platform is used, with one screen of
// 1280x1024 pixels at 96 dpi.
// Returns the screen file it wrote (read once, when the application starts).
std::string choose_platform() {
  const bool display = platform::get_env("DISPLAY") || platform::get_env("WAYLAND_DISPLAY");
  auto qpa = platform::get_env("QT_QPA_PLATFORM");
  // With a display and no explicit wish, Qt chooses its own platform.
  if (!qpa && display) return {};
  if (!qpa) qpa = "offscreen";
  // Another platform, or offscreen with settings of its own, was asked for by the user and is left
  // as it is.
  if (*qpa != "offscreen") return {};
  // The process number in the name keeps programs running side by side from sharing one screen
  // file.
  const std::string config = "/tmp/telk-wkit-screen-" + std::to_string(::getpid()) + ".json";
  std::ofstream f(config);
  f << R"({"screens":[{"name":"telk","x":0,"y":0,"width":1280,"height":1024,)"
    << R"("logicalDpi":96,"logicalBpi":96,"dpr":1}]})" << '\n';
  f.close();
  // The stream is tested after close, because a failed write may show only when the buffer is
  // flushed.
  if (!f || !platform::set_env("QT_QPA_PLATFORM", "offscreen:configfile=" + config)) return {};
  return config;
}

// Needs a living QApplication, as the font database belongs to it. Files that are not installed
// are passed over, and Qt then picks a substitute for the family.
void load_fonts() {
  static const char* files[] = {
      "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
  };
  for (const char* f : files)
    if (QFile::exists(f)) QFontDatabase::addApplicationFont(f);
  QFont font("DejaVu Sans", 9);
  QApplication::setFont(font);
}

}  // namespace
}  // namespace detail

using namespace detail;

// ---- Kit start and error state

bool WInitialise(const KitOptions& options) {
  // A second call returns true at once and ignores its options.
  State& s = state();
  if (s.started) return true;
  // A host program may have made the application already; then platform and scaling are left as
  // the host set them.
  if (!QApplication::instance()) {
    const std::string screen_file = choose_platform();
    // Both variables must be set before the QApplication is made, since Qt reads them at that
    // moment. They keep one unit of Qt equal to one pixel.
    platform::set_env("QT_SCALE_FACTOR", "1");
    platform::set_env("QT_ENABLE_HIGHDPI_SCALING", "0");
    // QApplication keeps references to argc and argv for its whole life, so these must not be
    // locals that end with the call.
    static int argc = 1;
    static char name[] = "telkora";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    if (!screen_file.empty()) {
      std::remove(screen_file.c_str());
      // Programs started from here make screen files of their own.
      platform::set_env("QT_QPA_PLATFORM", "offscreen");
    }
  }
  // A host can have a bare QCoreApplication or QGuiApplication, with which no widget may be made.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    set_error("the windowing layer needs a widget application");
    return false;
  }
  if (options.fusion_style) QApplication::setStyle(QStyleFactory::create("Fusion"));
  load_fonts();
  // Closing the last window must not end Qt; the program decides when it is done, through its
  // message loop.
  QApplication::setQuitOnLastWindowClosed(false);
  s.filter = std::make_unique<EventFilter>();
  if (trace_path() && !trace_path()->empty()) qApp->installEventFilter(new Expose_Trace);
  // Mouse buttons and moves are not in this list; a program that wants them calls WMessageEnable.
  for (auto k : {MessageKind::Command, MessageKind::PushButton, MessageKind::Expose,
                 MessageKind::Resize, MessageKind::CloseRequest, MessageKind::FieldChanged,
                 MessageKind::Timer, MessageKind::TabChanged})
    s.enabled[static_cast<int>(k)] = true;
  s.started = true;
  return true;
}

bool initialised() { return state().started; }

int screen_width() {
  auto* sc = QGuiApplication::primaryScreen();
  return sc ? sc->geometry().width() : 0;
}

int screen_height() {
  auto* sc = QGuiApplication::primaryScreen();
  return sc ? sc->geometry().height() : 0;
}

bool error_flag() { return state().err; }
std::string error_text() { return state().err_text; }
void clear_error() {
  state().err = false;
  state().err_text.clear();
}

// ---- Windows

namespace {

bool need_start(const char* what) {
  if (state().started) return true;
  set_error(std::string(what) + ": the kit is not started");
  return false;
}

// CustomizeWindowHint switches off Qt's default decorations, so a window gets just the buttons its
// options name.
Qt::WindowFlags window_flags(WindowOption o) {
  Qt::WindowFlags f = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
  if (has_option(o, WindowOption::SystemMenu)) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (has_option(o, WindowOption::MinButton)) f |= Qt::WindowMinimizeButtonHint;
  if (has_option(o, WindowOption::MaxButton)) f |= Qt::WindowMaximizeButtonHint;
  if (has_option(o, WindowOption::OnTop)) f |= Qt::WindowStaysOnTopHint;
  return f;
}

// Sizes below 1 are raised to 1. A window that is not resizable gets equal least and greatest
// sizes, by which window_resize later knows it.
void place(QWidget* w, WindowOption o, int width, int height) {
  const QSize size(std::max(width, 1), std::max(height, 1));
  if (has_option(o, WindowOption::Resizable)) w->resize(size);
  else w->setFixedSize(size);
  w->setProperty("telk_size", size);
}

std::optional<QPoint> wanted_at(int x, int y) {
  // One default coordinate is enough to give up the whole position: x = 100 with a default y
  // yields no point.
  if (x == DefaultPosition || y == DefaultPosition) return std::nullopt;
  return QPoint(x, y);
}

// Lets Qt deliver what is pending and returns without waiting. The handlers may have made another
// OpenGL context current, so gl_resume comes last.
void settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  gl_resume();
}

// Empty until register_gl_resume is called, and gl_resume then does nothing. A later registration
// replaces the former one.
std::function<void()>& gl_resumer() {
  static std::function<void()> r;
  return r;
}

}  // namespace

void detail::register_gl_resume(std::function<void()> resume) { gl_resumer() = std::move(resume); }
void detail::gl_resume() {
  if (gl_resumer()) gl_resumer()();
}
namespace {
constexpr QChar kNoBreak(0x00A0);

// A read-only pane that wraps its lines: a break after "Chi2:" would leave
// the label at the end of one line and its figure on the next.
bool keeps_labels_with_values(const QPlainTextEdit& e) {
  return e.isReadOnly() && e.lineWrapMode() != QPlainTextEdit::NoWrap;
}

// In "Chi2:  3.1" both blanks after the colon become no-break spaces, so the line cannot wrap
// between label and figure. "12:30" stays as it is, having no blank after the colon.
QString label_blanks_unbroken(QString text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == QLatin1Char(':'))
      for (qsizetype j = i + 1; j < text.size() && text[j] == QLatin1Char(' '); ++j) text[j] = kNoBreak;
  return text;
}

class Pane_Edit : public QPlainTextEdit {
 protected:
  // Text copied by the user gets ordinary blanks again, and newlines in place of the paragraph
  // separators Qt puts into selected text.
  QMimeData* createMimeDataFromSelection() const override {
    auto* m = new QMimeData;
    m->setText(textCursor().selectedText().replace(kNoBreak, QLatin1Char(' ')).replace(QChar::ParagraphSeparator,
                                                                                         QLatin1Char('\n')));
    return m;
  }
};
}  // namespace

// Takes back what label_blanks_unbroken did, so callers read ordinary blanks.
std::string detail::editor_text(const QPlainTextEdit& editor) {
  QString t = editor.toPlainText();
  if (keeps_labels_with_values(editor)) t.replace(kNoBreak, QLatin1Char(' '));
  return t.toStdString();
}

// The dialog runs an event loop of its own, which does not go through settle(), so the OpenGL
// context is restored here.
int detail::exec_modal(QDialog& dialog) {
  const int result = dialog.exec();
  gl_resume();
  return result;
}

// Opens the one root window, with handle 0 and a canvas filling it. On success it returns with the
// window shown and its first events handled, so messages may already be queued.
bool WindowOpen(WindowOption options, int x, int y, int width, int height, int menu_id,
                const std::string& title) {
  if (!need_start("WindowOpen")) return false;
  State& s = state();
  if (s.root) {
    set_error("WindowOpen: the root window is already open");
    return false;
  }
  auto* root = new QMainWindow(nullptr, window_flags(options));
  root->setWindowTitle(QString::fromStdString(title));
  auto* canvas = new Canvas(0);
  root->setCentralWidget(canvas);
  root->installEventFilter(s.filter.get());
  canvas->installEventFilter(s.filter.get());
  s.root = root;
  s.windows[0] = Window{0, root, canvas, {}, {}, {}};
  s.selected = 0;
  s.panes = {};
  // The menu is added before the window is shown. If that fails, WindowClose takes back the
  // window, its record and its messages.
  if (menu_id != 0 && !WMenu(menu_id)) {
    WindowClose();
    return false;
  }
  place(root, options, width, height);
  if (auto at = wanted_at(x, y)) root->setProperty("telk_wanted", *at);
  show_on_screen(root, nullptr, wanted_at(x, y));
  // Showing may have altered the size; noting the real one keeps it from being reported as a
  // resize by the user.
  root->setProperty("telk_size", root->size());
  settle();
  return true;
}

// Returns the new handle, or -1 when the kit is not started. A root window is not required.
int WindowOpenChild(WindowOption options, int x, int y, int width, int height,
                    const std::string& title) {
  if (!need_start("WindowOpenChild")) return -1;
  State& s = state();
  // The root as parent makes Qt delete this window with it, which sets the order of closing in
  // WindowClose.
  auto* top = new QWidget(s.root, window_flags(options));
  top->setWindowTitle(QString::fromStdString(title));
  const int h = s.next_handle++;
  auto* canvas = new Canvas(h, top);
  auto* layout = new QVBoxLayout(top);  // toolbars above, status bar below
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(canvas);
  top->installEventFilter(s.filter.get());
  canvas->installEventFilter(s.filter.get());
  s.windows[h] = Window{h, top, canvas, {}, {}, {}};
  place(top, options, width, height);
  show_on_screen(top, s.root, wanted_at(x, y));
  top->setProperty("telk_size", top->size());
  settle();
  return h;
}

// Puts a panel to the left of a child window's canvas, with a divider between them. A second call
// keeps the panel and only sets the width anew.
bool window_side_panel(int handle, int width) {
  Window* w = find_window(handle);
  if (handle == 0 || !w || !w->top || !w->canvas || !w->top->layout()) {
    set_error("window_side_panel: no child window " + std::to_string(handle));
    return false;
  }
  if (auto* old = qobject_cast<QWidget*>(w->top->property("telk_panel").value<QObject*>())) {
    // Called again once the panel holds its dialog: the width once more.
    if (auto* split = qobject_cast<QSplitter*>(old->parentWidget()))
      split->setSizes({width, std::max(split->width() - width, 1)});
    settle();
    return true;
  }
  auto* layout = qobject_cast<QVBoxLayout*>(w->top->layout());
  if (!layout) return false;
  // The place in the column is remembered so that the splitter goes where the canvas was, with
  // toolbars above and the status bar below unmoved.
  const int index = layout->indexOf(w->canvas);
  layout->removeWidget(w->canvas);
  auto* split = new QSplitter(Qt::Horizontal);
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  split->addWidget(panel);
  split->addWidget(w->canvas);
  split->setChildrenCollapsible(false);
  layout->insertWidget(std::max(index, 0), split, 1);
  split->setSizes({width, std::max(w->top->width() - width, 1)});
  // Stored on the window as a QObject pointer; a later call finds the panel by this property.
  w->top->setProperty("telk_panel", QVariant::fromValue<QObject*>(panel));
  Canvas* canvas = w->canvas;
  // The divider changes the canvas but not the window, so window_event sees nothing and the
  // message is made here. With the canvas as context, the connection ends when the canvas is
  // deleted.
  QObject::connect(split, &QSplitter::splitterMoved, canvas, [handle, canvas](int, int) {
    Message m;
    m.kind = MessageKind::Resize;
    m.window = handle;
    m.value1 = canvas->width();
    m.value2 = canvas->height();
    push(m);
  });
  settle();
  return true;
}

namespace {
// The mark must be set before close(), or EventFilter would refuse the close and queue a
// CloseRequest.
void destroy(QWidget* w) {
  if (!w) return;
  w->setProperty("telk_closing", true);
  w->close();
  delete w;
}
}  // namespace

bool WindowCloseChild(int handle) {
  State& s = state();
  Window* w = find_window(handle);
  // A pane is refused like the root: its top is the root window, and destroying that would take
  // everything down.
  if (handle == 0 || !w || w->top == s.root) {
    set_error("WindowCloseChild: no child window " + std::to_string(handle));
    return false;
  }
  destroy(w->top);
  gl_resume();  // an OpenGL view of the window leaves its own context current
  // Only after destroy, because w points into this table and the events of closing still look the
  // window up there.
  s.windows.erase(handle);
  s.editors.erase(handle);
  if (s.selected == handle) s.selected = 0;
  return true;
}

// Closes all windows and resets the kit's tables, but leaves the kit started, so WindowOpen can be
// called again.
void WindowClose() {
  State& s = state();
  for (auto& [h, t] : s.timers) delete t;
  s.timers.clear();
  // The children are gathered first and destroyed before the root. The other way round, the root
  // would delete them as their parent and these pointers would lead nowhere.
  std::vector<QWidget*> tops;
  for (auto& [h, w] : s.windows)
    if (w.top && w.top != s.root) tops.push_back(w.top);
  for (QWidget* t : tops) destroy(t);
  destroy(s.root);
  gl_resume();
  s.windows.clear();
  s.menu_items.clear();
  s.tool_items.clear();
  s.editors.clear();
  s.panes = {};
  s.selected = 0;
  // Numbers start again at 1, so a handle kept from before may now name a different window.
  s.next_handle = 1;
  // Cleared last, to drop also the messages that closing the windows has caused.
  s.queue.clear();
}

bool window_exists(int handle) { return find_window(handle) != nullptr; }

// Splits the root into a text pane and a plot pane and returns their handles. A repeated call
// returns the same panes and ignores its arguments.
Panes WindowSplit(SplitStyle style, int size1, int size2) {
  State& s = state();
  if (!s.root) {
    set_error("WindowSplit: no root window");
    return {};
  }
  if (s.splitter) return s.panes;
  auto* split = new QSplitter(style == SplitStyle::SideBySide ? Qt::Horizontal : Qt::Vertical);
  auto* text = new Pane_Edit;
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(QFont("Liberation Mono", 9));
  // 0 means no limit: old lines are not dropped, however long the text grows.
  text->setMaximumBlockCount(0);
  const int th = s.next_handle++;
  const int ph = s.next_handle++;
  auto* canvas = new Canvas(ph);
  canvas->installEventFilter(s.filter.get());
  split->addWidget(text);
  split->addWidget(canvas);
  split->setChildrenCollapsible(false);
  // The sizes are shares, not pixels: 1 and 3 in a root 800 wide give 200 and 600. Negative ones
  // count as 0, and if both are 0 Qt divides the space.
  const int total = std::max(size1, 0) + std::max(size2, 0);
  const int span = style == SplitStyle::SideBySide ? s.root->width() : s.root->height();
  if (total > 0) split->setSizes({span * std::max(size1, 0) / total, span * std::max(size2, 0) / total});
  // Moving the divider resizes the panes but not the window: say so.
  QObject::connect(split, &QSplitter::splitterMoved, canvas, [ph, canvas](int, int) {
    Message m;
    m.kind = MessageKind::Resize;
    m.window = ph;
    m.value1 = canvas->width();
    m.value2 = canvas->height();
    push(m);
  });
  s.root->setCentralWidget(split);  // deletes the root's own canvas
  s.splitter = split;
  s.text = text;
  s.editors[th] = text;
  // Handle 0 now draws on the plot pane's canvas. Mouse and Expose messages from that canvas carry
  // the pane's handle, though, not 0.
  s.windows[0].canvas = canvas;
  // The records of both panes name the root as their top; other methods tell a pane by that
  // together with a handle other than 0.
  s.windows[th] = Window{th, s.root.data(), nullptr, {}, s.windows[0].status, {}};
  s.windows[ph] = Window{ph, s.root.data(), canvas, {}, s.windows[0].status, {}};
  s.panes = {th, ph};
  settle();
  return s.panes;
}

Panes window_panes() { return state().panes; }

bool WindowSelect(int handle) {
  if (!find_window(handle)) {
    set_error("WindowSelect: no window " + std::to_string(handle));
    return false;
  }
  state().selected = handle;
  // A window and a bitmap are not selected at once: selected_frame prefers the bitmap, so it must
  // be let go here.
  state().selected_bitmap = 0;
  return true;
}

int selected_window() { return state().selected; }

namespace detail {
// The widget that stands for a handle: its editor if it has one, else its canvas, else the whole
// window. Sizes and unit conversion rest on this, so window_width leaves out a side panel beside
// the canvas.
QWidget* drawable(int handle) {
  Window* w = find_window(handle);
  if (!w) return nullptr;
  if (auto e = state().editors.find(handle); e != state().editors.end() && e->second) return e->second;
  if (w->canvas) return w->canvas;
  return w->top;
}
}  // namespace detail

int window_width(int handle) {
  QWidget* w = drawable(handle);
  return w ? w->width() : 0;
}

int window_height(int handle) {
  QWidget* w = drawable(handle);
  return w ? w->height() : 0;
}

// Sets the size of the whole top window. For a pane this is the root, not the pane alone.
bool window_resize(int handle, int width, int height) {
  Window* w = find_window(handle);
  if (!w || width < 1 || height < 1) {
    set_error("window_resize: no window " + std::to_string(handle) + " or a bad size");
    return false;
  }
  QWidget* top = w->top;
  // Equal limits mark a window of fixed size, where resize() would be held to the old size; the
  // limits themselves have to move.
  if (top->minimumSize() == top->maximumSize()) top->setFixedSize(width, height);
  else top->resize(width, height);
  settle();
  return true;
}

bool window_title(int handle, const std::string& title) {
  Window* w = find_window(handle);
  if (!w) return false;
  w->top->setWindowTitle(QString::fromStdString(title));
  return true;
}

// Empty for an unknown handle as well as for a window without a title; a pane gives the title of
// the root.
std::string window_title(int handle) {
  Window* w = find_window(handle);
  return w ? w->top->windowTitle().toStdString() : std::string();
}

// Hides or shows a child window without closing it; handle and contents stay. The root and its
// panes are refused.
bool window_show(int handle, bool visible) {
  State& s = state();
  Window* w = find_window(handle);
  if (handle == 0 || !w || !w->top || w->top == s.root) {
    set_error("window_show: no child window " + std::to_string(handle));
    return false;
  }
  w->top->setVisible(visible);
  settle();
  return true;
}

bool window_visible(int handle) {
  Window* w = find_window(handle);
  return w && w->top && w->top->isVisible();
}

namespace {

// A job runs inside a message handler, so no event loop paints its lines:
// an editor that has grown is scrolled to its cursor and painted at once (its
// paint event only), at most every 40 ms, so that thousands of lines cost
// little.  Lines in between are scrolled to when the loop runs again.
void scroll_to_cursor(QPlainTextEdit* e) {
  QTextCursor c(e->document());
  // The text may have been shortened since the position was noted. characterCount includes the
  // final paragraph mark: "abc" counts 4, and its last position is 3.
  c.setPosition(std::clamp(e->property("wkit_at").toInt(), 0, e->document()->characterCount() - 1));
  e->setTextCursor(c);
  e->ensureCursorVisible();
}

void show_now(QPlainTextEdit* e, int position) {
  using Clock = std::chrono::steady_clock;
  // One time for all editors, so output going to two of them shares the same limit.
  static Clock::time_point last{};
  e->setProperty("wkit_at", position);
  const Clock::time_point now = Clock::now();
  // With lines at 0, 10, 20 and 45 ms, the first is painted at once, the next two only note their
  // position and share one timer, and the fourth is painted again. A hidden editor takes the
  // timer's way too.
  if (now - last < std::chrono::milliseconds(40) || !e->isVisible()) {
    if (!e->property("wkit_pending").toBool()) {
      e->setProperty("wkit_pending", true);
      // The editor is the context object, so the call is dropped if it is deleted first. By then
      // wkit_at holds the newest position, so one call serves all lines in between.
      QTimer::singleShot(0, e, [e] {
        e->setProperty("wkit_pending", false);
        scroll_to_cursor(e);
      });
    }
    return;
  }
  last = now;
  scroll_to_cursor(e);
  // repaint() paints before it returns; update() would wait for an event loop that is not running
  // during a job.
  e->viewport()->repaint();
}

}  // namespace

// Adds the line as a paragraph of its own. Without a text pane it does nothing and sets no error.
void text_pane_append(const std::string& line) {
  if (auto* t = state().text.data()) {
    t->appendPlainText(keeps_labels_with_values(*t) ? label_blanks_unbroken(QString::fromStdString(line))
                                                    : QString::fromStdString(line));
    show_now(t, t->document()->characterCount() - 1);
  }
}

std::string text_pane_text() {
  auto* t = state().text.data();
  return t ? editor_text(*t) : std::string();
}

void text_pane_clear() {
  if (auto* t = state().text.data()) t->clear();
}

// Turns the selected window into an editor, or reuses the one it has, and loads the file. A blank
// file name gives an empty editor.
bool WEditFile(const std::string& file, EditorOption options, EditorFont font) {
  State& s = state();
  Window* w = find_window(s.selected);
  if (!w) {
    set_error("WEditFile: no window selected");
    return false;
  }
  QPlainTextEdit* e = nullptr;
  if (auto it = s.editors.find(s.selected); it != s.editors.end() && it->second) {
    e = it->second;
  } else {
    // A handle other than 0 that lies in the root and has no editor can only be the plot pane.
    if (w->top == s.root.data() && s.selected != 0) {
      set_error("WEditFile: a plot pane holds no editor");
      return false;
    }
    e = new Pane_Edit;
    if (s.selected == 0) {
      s.root->setCentralWidget(e);
      // setCentralWidget has deleted the former central widget, so the record must not name a
      // canvas any more.
      w->canvas = nullptr;
    } else {
      delete w->canvas.data();
      w->top->layout()->addWidget(e);
    }
    s.editors[s.selected] = e;
  }
  static const char* families[] = {"", "Liberation Sans", "Liberation Serif", "DejaVu Sans", "Liberation Mono"};
  const int f = static_cast<int>(font);
  // Font number 2 gives Liberation Serif; a number outside 1 to 4 falls back to entry 4,
  // Liberation Mono.
  e->setFont(QFont(families[f >= 1 && f <= 4 ? f : 4], 9));
  e->setReadOnly(has_option(options, EditorOption::ReadOnly));
  e->setLineWrapMode(has_option(options, EditorOption::WordWrap) ? QPlainTextEdit::WidgetWidth
                                                                 : QPlainTextEdit::NoWrap);
  e->clear();
  // Trailing blanks are cut: "run.log  " becomes "run.log". For a name of blanks alone npos + 1
  // wraps to 0, which gives an empty string.
  const std::string name = file.substr(0, file.find_last_not_of(' ') + 1);
  if (!name.empty()) {
    QFile in(QString::fromStdString(name));
    if (!in.open(QIODevice::ReadOnly)) {
      // The editor was made and emptied before this, so after a failed open it stays in the window
      // without text.
      set_error("WEditFile: cannot open " + name);
      return false;
    }
    e->setPlainText(QString::fromUtf8(in.readAll()));
  }
  return true;
}

// Inserts text without replacing what is there. It goes through the document, so it works in a
// read-only editor too.
bool WEditPutTextPart(const std::string& text, int position) {
  auto it = state().editors.find(state().selected);
  if (it == state().editors.end() || !it->second) {
    set_error("WEditPutTextPart: the selected window has no editor");
    return false;
  }
  QPlainTextEdit* e = it->second;
  QTextCursor c(e->document());
  const int n = e->document()->characterCount() - 1;
  // Positions count from 1. In a text of 5 characters 1 or less inserts at the start, and 6 or
  // more appends.
  c.setPosition(std::clamp(position - 1, 0, n));
  c.insertText(keeps_labels_with_values(*e) ? label_blanks_unbroken(QString::fromStdString(text))
                                            : QString::fromStdString(text));
  show_now(e, c.position());
  return true;
}

// Length in characters without the final paragraph mark. -1 means no editor, which differs from 0
// for an empty one.
int editor_length(int handle) {
  auto it = state().editors.find(handle);
  if (it == state().editors.end() || !it->second) return -1;
  return it->second->document()->characterCount() - 1;
}

namespace detail {
void frame_to_pixels(const Frame& f, double width, double height, float gx, float gy, double& px, double& py) {
  const Unit_Map m(f, width, height);
  px = m.x(gx);
  py = m.y(gy);
}

void pixels_to_frame(const Frame& f, double width, double height, double px, double py, float& gx, float& gy) {
  const double ax = f.ax1 * width, aw = (f.ax2 - f.ax1) * width;
  const double ay = f.ay1 * height, ah = (f.ay2 - f.ay1) * height;
  gx = float(f.ux1 + (px - ax) / aw * (f.ux2 - f.ux1));
  // Pixels count down from the top and units up from the bottom, hence height - py. With the full
  // area, units 0 to 10 and 200x100 pixels, the point (50, 25) becomes (2.5, 7.5).
  gy = float(f.uy1 + (height - py - ay) / ah * (f.uy2 - f.uy1));
}

// The frame that unit calls work on. If the selected bitmap is gone the result is null; it does
// not fall back to the window.
Frame* selected_frame() {
  State& s = state();
  if (s.selected_bitmap != 0) {
    auto it = s.bitmaps.find(s.selected_bitmap);
    return it == s.bitmaps.end() ? nullptr : &it->second.frame;
  }
  Window* w = find_window(s.selected);
  return w ? &w->frame : nullptr;
}
}  // namespace detail

bool IGrUnits(float x1, float y1, float x2, float y2) {
  Frame* f = selected_frame();
  // Only an empty or non-finite range is refused. x1 = 10 with x2 = 0 is accepted and puts 10 at
  // the left edge and 0 at the right.
  if (!f || x1 == x2 || y1 == y2 || !std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) ||
      !std::isfinite(y2)) {
    set_error("IGrUnits: no window selected or an empty range");
    return false;
  }
  f->ux1 = x1, f->uy1 = y1, f->ux2 = x2, f->uy2 = y2;
  return true;
}

bool graphics_units(float& x1, float& y1, float& x2, float& y2) {
  const Frame* f = selected_frame();
  if (!f) return false;
  x1 = f->ux1, y1 = f->uy1, x2 = f->ux2, y2 = f->uy2;
  return true;
}

bool IGrArea(float x1, float y1, float x2, float y2) {
  Frame* f = selected_frame();
  // A NaN fails both comparisons, so it is refused without a test of its own.
  const auto fraction = [](float v) { return v >= 0 && v <= 1; };
  if (!f || !fraction(x1) || !fraction(x2) || !fraction(y1) || !fraction(y2) || x1 >= x2 || y1 >= y2) {
    set_error("IGrArea: no window selected, or not an area within 0 to 1 with x1 < x2 and y1 < y2");
    return false;
  }
  // Fractions of the drawing area, with y counted from the bottom. As x1 < x2 and y1 < y2,
  // pixels_to_frame does not divide by zero.
  f->ax1 = x1, f->ay1 = y1, f->ax2 = x2, f->ay2 = y2;
  return true;
}

void units_to_pixels(int handle, float gx, float gy, double& px, double& py) {
  Window* w = find_window(handle);
  QWidget* d = drawable(handle);
  if (!w || !d) {
    px = py = 0;
    return;
  }
  frame_to_pixels(w->frame, d->width(), d->height(), gx, gy, px, py);
}

void pixels_to_units(int handle, double px, double py, float& gx, float& gy) {
  Window* w = find_window(handle);
  QWidget* d = drawable(handle);
  // An area without width or height would make the division in pixels_to_frame meaningless, so the
  // answer is 0, 0.
  if (!w || !d || d->width() < 1 || d->height() < 1) {
    gx = gy = 0;
    return;
  }
  pixels_to_frame(w->frame, d->width(), d->height(), px, py, gx, gy);
}

// ---- Pull loop

void WMessageEnable(MessageKind kind, bool on) {
  const int k = static_cast<int>(kind);
  if (k <= 0 || k >= 16) return;
  state().enabled[k] = on;
}

bool message_enabled(MessageKind kind) {
  const int k = static_cast<int>(kind);
  return k > 0 && k < 16 && state().enabled[k];
}

namespace {
// The first queued message of a kind switched on; the others before it go.
Message take_enabled() {
  State& s = state();
  while (!s.queue.empty()) {
    Message m = s.queue.front();
    s.queue.pop_front();
    if (s.enabled[static_cast<int>(m.kind)]) return m;
  }
  // An empty queue yields a default Message, which callers take as kind None and so as the end.
  return {};
}
}  // namespace

// Returns the next message of a kind switched on, waiting as long as it takes. When a script runs,
// its steps take the place of the waiting.
Message wait_message() {
  State& s = state();
  for (;;) {
    settle();
    if (Message m = take_enabled(); m.kind != MessageKind::None) return m;
    if (s.script_on) {
      // A step runs only when no wanted message is left, so the program has taken the messages of
      // one step before the next begins.
      if (!s.script_failed && run_script_step()) continue;
      Message m;
      m.kind = MessageKind::CloseRequest;
      m.value1 = script_end_close;  // the script's end, not a window's close
      return m;
    }
    // Without a started kit no event could ever arrive, and waiting would not end.
    if (!s.started) return {};
    // Sleeps until Qt has something to do. The event may yield no message, so the loop looks
    // again.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

// Does not wait. Messages of switched-off kinds met on the way are dropped for good, even if
// nothing is returned.
Message peek_message() {
  State& s = state();
  if (s.started) settle();
  return take_enabled();
}

// Handles events but takes nothing from the queue, so what they cause waits for the next pull.
void process_events() {
  if (!state().started) return;
  settle();
  while (run_steps_after_wait()) settle();
}

// Keeps windows alive during a long job. Commands chosen meanwhile are thrown away, with one box
// however many there were; other messages are kept for later.
void serve_while_busy() {
  if (!state().started) return;
  process_events();
  std::vector<Message> keep;
  bool refused = false;
  for (Message m = peek_message(); m.kind != MessageKind::None; m = peek_message()) {
    if (m.kind == MessageKind::Command) refused = true;
    else keep.push_back(m);
  }
  // Put back only after the loop has emptied the queue: pushed inside it, they would be taken
  // again at once, without end. Their order is kept.
  for (const Message& m : keep) push(m);
  if (refused)
    WMessageBox(BoxButtons::Ok, BoxIcon::Exclamation, 1, "The program is computing: wait until it ends.", "Busy");
}

void post_message(const Message& m) { push(m); }
void clear_messages() { state().queue.clear(); }
// Counts only what a pull would deliver now, and lets no Qt events in.
std::size_t queued_messages() {
  const State& s = state();
  return static_cast<std::size_t>(
      std::count_if(s.queue.begin(), s.queue.end(), [&s](const Message& m) { return s.enabled[static_cast<int>(m.kind)]; }));
}

bool start_timer(int id, int milliseconds, bool repeat) {
  if (!need_start("start_timer")) return false;
  if (milliseconds < 0) {
    set_error("start_timer: a negative interval");
    return false;
  }
  // A timer already running under this id is replaced, so an id has one timer at most.
  stop_timer(id);
  auto* t = new QTimer;
  t->setSingleShot(!repeat);
  t->setInterval(milliseconds);
  // Only the id is captured, so the message does not depend on the timer's life.
  QObject::connect(t, &QTimer::timeout, [id] {
    Message m;
    m.kind = MessageKind::Timer;
    m.value1 = id;
    push(m);
  });
  state().timers[id] = t;
  t->start();
  return true;
}

// Returns false when the id is unknown. A one-shot timer that has fired stays listed until it is
// stopped, and a Timer message already queued is still delivered.
bool stop_timer(int id) {
  auto it = state().timers.find(id);
  if (it == state().timers.end()) return false;
  delete it->second;
  state().timers.erase(it);
  return true;
}

void WCursorShape(CursorShape shape) {
  static const std::map<CursorShape, Qt::CursorShape> qt = {
      {CursorShape::Arrow, Qt::ArrowCursor}, {CursorShape::Wait, Qt::WaitCursor},
      {CursorShape::Cross, Qt::CrossCursor}, {CursorShape::Text, Qt::IBeamCursor},
      {CursorShape::Hand, Qt::PointingHandCursor}, {CursorShape::Drag, Qt::SizeAllCursor}};
  auto it = qt.find(shape);
  if (it == qt.end()) return;
  state().cursor = shape;
  // Set on the top windows; the widgets inside inherit it unless they have a cursor of their own.
  for (auto& [h, w] : state().windows)
    if (w.top) w.top->setCursor(it->second);
}

CursorShape cursor_shape() { return state().cursor; }

bool save_window_picture(int handle, const std::string& path) {
  Window* w = find_window(handle);
  if (!w) {
    set_error("save_window_picture: no window " + std::to_string(handle));
    return false;
  }
  // Handle 0 and child windows are saved whole, with their bars; a pane is saved alone, without
  // the rest of the root.
  QWidget* what = (handle == 0 || w->top != state().root) ? w->top.data() : drawable(handle);
  return save_widget_picture(what, path);
}

namespace detail {

bool save_widget_picture(QWidget* widget, const std::string& path) {
  // grab() has the widget paint itself into an image, so windows lying over it do not show up in
  // the file.
  return write_png(path, to_picture(widget->grab().toImage()));
}

// Takes the run of snapshot steps meant for an open dialog. While a dialog is up wait_message does
// not get to run the script, so the dialog's side has to call this. True also when there was no
// such step.
bool take_modal_snapshots(QWidget* widget) {
  State& s = state();
  while (s.script_on && !s.script_failed && s.script_pos < s.script.size() &&
         s.script[s.script_pos].kind == ScriptStep::Kind::Snapshot && s.script[s.script_pos].window == ModalWindow) {
    // The position moves on before the save, so the step counts as used even when saving fails.
    const std::string path = s.script[s.script_pos++].text;
    // Lets the dialog finish its layout and painting before it is pictured.
    QCoreApplication::processEvents();
    if (!save_widget_picture(widget, path)) {
      fail_script("cannot save the snapshot " + path);
      return false;
    }
  }
  return true;
}

}  // namespace detail

}  // namespace wkit
