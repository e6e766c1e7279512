// Secondary windows, scrolling text windows, typed lines, the clipboard,
// cursors and icons.
#include <QGuiApplication>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <fstream>
#include <sstream>

#include "kits/rwkit/core_state.h"
#include "kits/rwkit/line_view.h"
#include "kits/wkit/kit_state.h"
#include "kits/wkit/wkit.h"

namespace rwkit {

using namespace detail;

namespace {

// Any number not listed gives the arrow, 32512 included, so this cannot fail. load_cursor is where
// unknown numbers are turned away, and a cursor added here has to be added to its list too.
Qt::CursorShape shape_of(int id) {
  switch (id) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32516: return Qt::UpArrowCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    case 32650: return Qt::BusyCursor;
    case 32651: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
  }
}

// Fails for an unknown handle and for a window without a text part, such as the main window, which
// is created with a drawing view alone. The message carries the caller's name; the caller then
// returns its own failure value.
LineView* text_of(int window, const char* what) {
  Win* w = find(window);
  if (!w || !w->text) {
    fail(std::string("Invalid Window handle in ") + what);
    return nullptr;
  }
  return w->text;
}

// The main window, the parent a window is centred on.
const QWidget* main_top() {
  const Win* m = kit().main ? find(kit().main) : nullptr;
  return m ? m->top : nullptr;
}

// A text window shows its text, a drawing its view.
void show_text(Win& w, bool text) {
  if (w.stack) w.stack->setCurrentIndex(text ? 1 : 0);
}

}  // namespace

// Builds a window with a drawing view and a text view in one place, the text in front, and returns
// its handle, or 0 on failure. The window enters the kit's table only after the file, if one is
// named, has been read.
int create_window(const std::string& title, double left, double top, double width, double height,
                  const std::string& file, int icon, int font, int style) {
  if (!initialise_kit()) return 0;
  auto w = std::make_unique<Win>();
  const int h = kit().next_window++;
  w->handle = h;
  w->icon = icon;
  auto* topw = new QWidget(nullptr, (style & WindowNoCaption) ? Qt::Window | Qt::FramelessWindowHint : Qt::Window);
  topw->setWindowTitle(QString::fromStdString(first_chars(title, 128)));
  w->top = topw;
  w->stack = new QStackedLayout(topw);
  w->stack->setContentsMargins(0, 0, 0, 0);
  w->view = new View(h, topw);
  QPalette pal = w->view->palette();
  pal.setColor(QPalette::Window, Qt::white);
  w->view->setPalette(pal);
  w->view->setAutoFillBackground(true);
  w->text = new LineView(topw);
  // A font of 0 takes the one selected in the kit at this moment; a later selection does not
  // change the number kept here.
  w->font = font ? font : kit().selected_font;
  double angle = 0;
  w->text->setFont(qfont(w->font, angle));
  w->stack->addWidget(w->view);
  w->stack->addWidget(w->text);
  w->stack->setCurrentIndex(1);
  // Holds the handle, not the record, and looks the window up at each mark, so a window already
  // forgotten is simply skipped. The routine is copied before the call because it may replace
  // itself or destroy its window while running.
  w->text->marked_by_mouse = [h](QPoint p) {
    Win* v = find(h);
    if (!v || !v->mouse || !(v->mask & MouseTextDrag)) return;
    const MouseRoutine routine = v->mouse;
    routine(MouseTextDrag, Point{p.x(), p.y()}, Point{p.x(), p.y()}, h, Rect{}, 0);
  };
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      // The views and the layout are children of topw and go with it. The window was not yet
      // entered in the table, so nothing else has to be undone; its number is not used again.
      delete topw;
      return fail("create_window: " + file + " cannot be read"), 0;
    }
    std::ostringstream body;
    body << in.rdbuf();
    w->text->set_text(QString::fromLocal8Bit(body.str().c_str()));
  }
  const auto ic = kit().icons.find(icon);
  if (ic != kit().icons.end() && QFile::exists(QString::fromStdString(ic->second)))
    topw->setWindowIcon(QIcon(QString::fromStdString(ic->second)));
  // The window is registered before it is watched and shown, so that handlers running during the
  // show can find it by its handle. From here on w is empty.
  kit().windows[h] = std::move(w);
  watch(topw, h);
  const QRect r = screen_rect(left, top, width, height);
  topw->resize(r.size());
  wkit::detail::show_on_screen(topw, main_top(), r.topLeft());
  return h;
}

int create_main_window(const MainWindowSpec& spec) {
  if (!initialise_kit()) return 0;
  // Only one main window may be open at a time. A handle left over from a window that is gone does
  // not count, as find must still know it.
  if (kit().main && find(kit().main)) return fail("create_main_window: the main window is open"), 0;
  auto w = std::make_unique<Win>();
  const int h = kit().next_window++;
  w->handle = h;
  w->main = true;
  auto* top = new QMainWindow;
  top->setWindowTitle(QString::fromStdString(spec.title));
  // Closing the window must not delete the widget, which the record still points to.
  // destroy_window is what disposes of it.
  top->setAttribute(Qt::WA_DeleteOnClose, false);
  w->top = top;
  w->view = new View(h, top);
  top->setCentralWidget(w->view);
  QPalette pal = w->view->palette();
  pal.setColor(QPalette::Window, colour_of(spec.background));
  w->view->setPalette(pal);
  w->view->setAutoFillBackground(true);
  w->paint = spec.paint;
  w->close = spec.close;
  if (const auto ic = kit().icons.find(spec.icon); ic != kit().icons.end())
    top->setWindowIcon(QIcon(QString::fromStdString(ic->second)));
  // A cursor of 0 becomes the arrow, since redefine_window further down treats 0 as no change and
  // would set nothing.
  w->cursor = spec.cursor ? spec.cursor : 32512;
  kit().windows[h] = std::move(w);
  // The local pointer was emptied by the move, so the record is reached through the table from
  // here on. The menu, status and toolbar steps need the window to be registered.
  Win& win = *kit().windows[h];
  win.layout = spec.status;
  build_menu_bar(win, spec.menu);
  install_status(win);
  // A count of 0 means as many status fields as the layout has.
  set_status_bar(h, spec.status, spec.status_count ? spec.status_count : int(spec.status.size()));
  if (!spec.toolbar.empty()) install_toolbar(h, spec.toolbar);
  kit().main = h;
  win.control = spec.control;
  watch(top, h);
  const QRect r = screen_rect(spec.left, spec.top, spec.width, spec.height);
  top->resize(r.size());
  redefine_window(h, win.cursor);
  wkit::detail::show_on_screen(top, nullptr, r.topLeft());
  return h;
}

bool window_exists(int window) { return find(window) != nullptr; }

bool bring_to_front(int window) {
  Win* w = find(window);
  if (!w) return fail("Invalid Window handle in BRING_TO_FRONT");
  // the offscreen platform has no stacking (and says so on every call)
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->top->raise();
  w->top->activateWindow();
  return true;
}

bool destroy_window(int window) {
  Win* w = find(window);
  if (!w) return fail("Invalid Window handle in DESTROY_WINDOW");
  // The widget and the main flag are copied out first, because the record is not used again after
  // forget_window. The property marks the close as the kit's own while the widget is hidden and
  // waits for its deletion.
  QWidget* top = w->top;
  const bool was_main = w->main;
  forget_window(window);
  top->setProperty("rwkit_closing", true);
  top->hide();
  top->deleteLater();  // a call-back of the window itself may be the caller
  // With the main window gone the message loop ends, and clearing the handle lets a new main
  // window be created later.
  if (was_main) {
    kit().main = 0;
    end_message_loop();
  }
  return true;
}

bool set_close_routine(int window, CloseRoutine routine) {
  Win* w = find(window);
  if (!w) return fail("Invalid Window handle in SET_CLOSE_ROUTINE");
  w->close = std::move(routine);
  return true;
}

bool set_resize_routine(int window, ResizeRoutine routine) {
  Win* w = find(window);
  if (!w) return fail("Invalid Window handle in SET_RESIZE_ROUTINE");
  w->resized = std::move(routine);
  return true;
}

bool set_paint_routine(int window, PaintRoutine routine) {
  Win* w = find(window);
  if (!w) return fail("Invalid Window handle in SET_PAINT_ROUTINE");
  w->paint = std::move(routine);
  w->recorded = false;  // the routine paints the window from now on
  // The drawing recorded so far is dropped and the view brought to the front. update() only queues
  // a repaint, so the routine is not called from here directly.
  w->record.clear();
  show_text(*w, false);
  w->view->update();
  return true;
}

bool redefine_window(int window, int cursor, int text_colour) {
  Win* w = find(window);
  if (!w) return fail("Invalid Window handle in REDEFINE_WINDOW");
  // A cursor of 0 and a negative text colour each mean "leave as it is", so either can be changed
  // alone. Over text the plain arrow 32512 appears as the I-beam; other cursors are the same in
  // both views.
  if (cursor) {
    w->cursor = cursor;
    w->view->setCursor(shape_of(cursor));
    if (w->text) w->text->viewport()->setCursor(cursor == 32512 ? Qt::IBeamCursor : shape_of(cursor));
  }
  if (text_colour >= 0 && w->text) w->text_colour = text_colour;
  return true;
}

bool set_window_brush(int window, int colour) {
  Win* w = find(window);
  if (!w || !w->view) return fail("Invalid Window handle in SET_WINDOW_BRUSH");
  QPalette pal = w->view->palette();
  pal.setColor(QPalette::Window, colour_of(colour));
  w->view->setPalette(pal);
  w->view->setAutoFillBackground(true);
  w->view->update();
  return true;
}

int window_brush(int window) {
  const Win* w = find(window);
  if (!w || !w->view) return -1;
  const QColor q = w->view->palette().color(QPalette::Window);
  // Red is in the lowest byte, then green, then blue: red 255, green 128 and blue 0 give 255 +
  // 32768 = 33023. No valid colour is negative, so -1 can stand for a missing window.
  return q.red() + 256 * q.green() + 65536 * q.blue();
}

bool write_scroll_line(int window, const std::string& text, int length) {
  LineView* e = text_of(window, "WRITE_SCROLL_LINE");
  if (!e) return false;
  // A length of 0 writes an empty line, a positive one cuts the text and a negative one writes all
  // of it: "abcdef" with 3 gives "abc". The length counts bytes before the conversion to Unicode,
  // and one beyond the end takes the whole text.
  const std::string line = length == 0 ? std::string() : length > 0 ? text.substr(0, std::size_t(length)) : text;
  e->append(QString::fromLocal8Bit(line.c_str()), find(window)->text_colour);
  return true;
}

// Waits until a line has been typed into the text window and returns 0 with the line. The result
// is 1, with an empty line, when there is no such text window, when it goes away during the wait,
// or when a script has no answer for it.
int read_scroll_line(int window, std::string& line) {
  line.clear();
  LineView* e = text_of(window, "READ_SCROLL_LINE");
  if (!e) return 1;
  Win* w = find(window);
  show_text(*w, true);
  if (wkit::scripted()) {  // "field 0 WINDOW TEXT" types the line; no answer ends the run
    play_snapshots();
    wkit::ScriptStep step;
    if (!wkit::take_script_answer(wkit::ScriptStep::Kind::Field, step)) return 1;
    // The scripted line is added to the view as well, so that pictures and window_text show it
    // like a typed one.
    e->append(QString::fromLocal8Bit(step.text.c_str()));
    line = step.text;
    return 0;
  }
  e->begin_input();
  QEventLoop loop;
  // Other handlers run inside the loop and may destroy the window. These pointers become null when
  // their widgets are deleted, whereas w and e would be left pointing at freed memory.
  QPointer<QWidget> top = w->top;
  QPointer<LineView> view = e;
  QObject::connect(top, &QObject::destroyed, &loop, &QEventLoop::quit);
  QTimer poll;
  // Looks every 10 ms whether the line is complete or the window forgotten. The second check
  // matters because destroy_window forgets the window at once but deletes its widget later.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!top || !find(window) || !view || view->input_ended()) loop.quit();
  });
  poll.start(10);
  loop.exec();
  // The loop can end for several reasons, so the state is checked again. The view is tested for
  // null before it is asked, and the order of these conditions must stay.
  if (!find(window) || !view || !view->input_ended()) return 1;  // abandoned: the window went away
  line = view->input().toStdString();
  view->end_input();
  return 0;
}

bool set_scroll_position(int window, int line, int column) {
  LineView* e = text_of(window, "SET_SCROLL_POSITION");
  if (!e) return false;
  e->scroll_to(line - 1, column);
  return true;
}

int scroll_position(int window) {
  Win* w = find(window);
  return w && w->text ? w->text->top() + 1 : 0;
}

std::string window_text(int window) {
  Win* w = find(window);
  return w && w->text ? w->text->text().toStdString() : std::string();
}

bool update_window(int window) {
  Win* w = find(window);
  if (!w) return fail("Invalid Window handle in UPDATE_WINDOW");
  w->top->update();
  if (w->view) w->view->update();
  if (w->text) w->text->viewport()->update();
  return true;
}

bool flash_window(int window) {
  Win* w = find(window);
  if (!w) return fail("Invalid Window handle in FLASH_WINDOW");
  QApplication::alert(w->top, 1500);
  return true;
}

bool set_foreground(int window) {
  Win* w = find(window);
  if (!w) return fail("Invalid Window handle in SET_FOREGROUND");
  w->top->show();
  w->top->raise();
  w->top->activateWindow();
  // The keyboard goes to the page that is in front; a window without a stack, such as the main
  // window, gives it to its drawing view.
  if (w->text && w->stack && w->stack->currentIndex() == 1) w->text->setFocus();
  else if (w->view) w->view->setFocus();
  return true;
}

// An icon already listed gives its old handle. The slash and dot around the name make it match the
// whole file name: "plot" finds "/plot.png" but not "/myplot.png". Handles count from 1, and the
// file need not exist yet, since create_window checks that before using it.
int load_icon(const std::string& name) {
  for (const auto& [h, file] : kit().icons)
    if (file.find("/" + name + ".") != std::string::npos) return h;
  const int h = int(kit().icons.size()) + 1;
  std::string file = kit().image_folder + "/" + name + ".png";
  kit().icons[h] = file;
  return h;
}

int load_cursor(int id) {
  static const int known[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644,
                              32645, 32646, 32648, 32649, 32650, 32651};
  for (int k : known)
    if (k == id) return id;
  return fail("load_cursor: no system cursor " + std::to_string(id)), 0;
}

int window_cursor(int window) {
  Win* w = find(window);
  return w ? w->cursor : 0;
}

bool window_has_caption(int window) {
  Win* w = find(window);
  return w && !(w->top->windowFlags() & Qt::FramelessWindowHint);
}

int window_icon(int window) {
  Win* w = find(window);
  return w ? w->icon : 0;
}

Rect get_rect(int window) {
  Win* w = find(window);
  if (!w) return fail("Invalid Window handle in GET_RECT"), Rect{};
  const QRect g = w->top->frameGeometry();
  // The right and bottom edges lie just past the window: left 10 and width 100 give 110, where
  // QRect::right() would give 109. Caption and borders are included.
  return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

std::string marked_text(int window) {
  Win* w = find(window);
  if (!w || !w->text) return {};
  return w->text->marked().toStdString();
}

bool copy_to_clipboard(int window) {
  if (!text_of(window, "COPY_TO_CLIPBOARD")) return false;
  const std::string t = marked_text(window);
  // With nothing marked the clipboard keeps what it had, and the call still succeeds; only a
  // missing text window gives false.
  if (!t.empty()) QGuiApplication::clipboard()->setText(QString::fromStdString(t));
  return true;
}

bool cancel_drag_mark(int window) {
  LineView* e = text_of(window, "CANCEL_DRAG_MARK");
  if (!e) return false;
  e->clear_mark();
  return true;
}

bool save_window_picture(int window, const std::string& path) {
  Win* w = find(window);
  if (!w) return fail("save_window_picture: no window " + std::to_string(window));
  process_events();
  if (!wkit::detail::save_widget_picture(w->top, path)) return fail("save_window_picture: " + path + " not written");
  return true;
}

int paint_calls(int window) {
  Win* w = find(window);
  if (!w) return 0;
  const int n = w->paint_calls;
  // Reading the count resets it, so each call tells of the paints since the one before. Two calls
  // in a row with no paint between them give the count and then 0.
  w->paint_calls = 0;
  return n;
}

}  // namespace rwkit
