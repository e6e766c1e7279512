// Internal state of the call-back kit's windows, drawing and mouse.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kits/rwkit/rwkit_core.h"

class QAction;
class QLabel;
class QMainWindow;
class QStackedLayout;
class QStatusBar;
class QTimer;
class QToolBar;

namespace rwkit::detail {

// One drawing call as given, in fractions of the area; played back onto any
// painter of any size.
struct Op {
  enum class Kind { Pen, Brush, Font, Line, Rectangle, Circle, Polygon, Text } kind = Kind::Line;
  int colour = 0, background = Transparent, style = 0, width = 0, font = 0;
  double thickness = 0, angle = 0;
  bool square = false, centre = false, after = false, own_angle = true;
  std::vector<double> v;  // coordinates, x y pairs
  std::string text;
};
using Record = std::vector<Op>;

// What a playback carries from one call to the next.
struct Play {
  QPen pen{QColor(0, 0, 0), 1};
  QBrush brush{QColor(255, 255, 255)};
  int font = 0;
  double angle = 0;
  QPointF text_end;  // pixels, the end of the last text's base line, where the next text "after" starts
  bool pen_set = false;  // the painter holds `pen` already
};
void play(QPainter& painter, QSizeF area, Play& state, const Op& op);
void play_all(QPainter& painter, QSizeF area, const Record& record, int font);
QFont qfont(int font, double& angle);
QString shown_text(int font, const std::string& text);
// The first n characters of UTF-8 text (never a part of one).
inline std::string first_chars(const std::string& text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; i < text.size() && k < n; ++k) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}
QColor colour_of(int rgb);

class View;
class LineView;

struct Win {
  int handle = 0;
  bool main = false;
  QPointer<QWidget> top;
  QPointer<View> view;
  QPointer<LineView> text;
  QPointer<QStackedLayout> stack;
  PaintRoutine paint;
  CloseRoutine close;
  CommandRoutine control;  // main window: the command dispatcher
  MouseRoutine mouse;
  int mask = 0;
  int cursor = 32512;
  int icon = 0;  // as given to create_window
  int font = 0;
  int text_colour = -1;
  int lines = 0;          // lines written to the text
  QString pending;        // lines written and not yet in the text, joined by newlines
  int pending_lines = 0, pending_colour = -1;
  bool pending_first = false, flush_armed = false;   // of the lines written next; -1 the window's own
  bool recorded = false;  // repaints from `record`
  Record record;
  QSize recorded_size;    // of the drawing area when `record` was begun
  ResizeRoutine resized;
  bool resize_armed = false;
  QImage direct;          // direct drawing over the record, until the next repaint from it
  int paint_calls = 0;
  bool destroyed = false;
  // main window
  QPointer<QStatusBar> status;
  std::vector<QPointer<QLabel>> panes;
  std::vector<StatusPane> layout;
  QPointer<QToolBar> toolbar;
  std::vector<ToolbarItem> tools;
  std::vector<QPointer<QAction>> tool_actions;
  QTimer* clock = nullptr;
};

// The drawing area of a window: the kept record, the direct layer, the
// rubber band and the mouse.
class View : public QWidget {
 public:
  View(int handle, QWidget* parent);
  int handle() const { return handle_; }
  QRect band;  // the rubber band shown, pixels; null when none

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  int handle_;
  bool pressed_ = false, dragging_ = false;
  QPoint from_;
};

struct Surface {
  enum class Kind { Record, Direct, Bitmap, Print, Paint } kind = Kind::Record;
  int window = 0;
  int bitmap = 0;
  QPainter* painter = nullptr;  // Paint, Bitmap, Direct: painting as the calls come
  std::unique_ptr<QPainter> own;
  Record* record = nullptr;     // Record and Print: where the calls go
  Record page;                  // Print
  QSize size;                   // Print: the page in pixels
  Play play;
  double pen_x = 0, pen_y = 0;  // pen position, fractions
  int font = 0;
};

struct Kit {
  bool started = false;
  std::string error;
  std::map<int, std::unique_ptr<Win>> windows;
  int next_window = 1;
  int main = 0;
  std::map<int, std::unique_ptr<Surface>> targets;
  int next_target = 1;
  std::map<int, QImage> bitmaps;
  int next_bitmap = 1;
  std::map<int, QImage> dibs;
  int next_dib = 1;
  // Null once the menu bar that owns them is destroyed with its window.
  std::map<int, QPointer<QAction>> menu_items;         // by identifier
  std::map<std::string, QPointer<QAction>> popups;     // by text
  std::string image_folder = ".";
  std::map<int, std::string> icons;
  int selected_font = 0;
  bool num_lock = false, caps_lock = false;
  bool loop_running = false;
};

Kit& kit();
bool fail(const std::string& why);  // sets the error, returns false
Win* find(int handle);
Surface* surface(const rwkit::Target& handle);
rwkit::Target new_target(std::unique_ptr<Surface> t);
QSize area_of(Win& w);
void repaint_window(Win& w);
// Ends direct drawing on the window (its layer goes with the next repaint).
void drop_direct(Win& w);
void refresh_status(Win& w);
std::string qt_face(const std::string& face);
// Drops what refers to a window that is gone.
void forget_window(int handle);
// One step of the first kit's script, run by the idle message loop.
void script_tick();
// The snapshot steps at the head of the script, played before a typed line.
void play_snapshots();
// Close requests of a top-level window go to its close routine.
void watch(QWidget* top, int handle);
// A rectangle given in fractions of the screen, in pixels.
QRect screen_rect(double left, double top, double width, double height);

}  // namespace rwkit::detail

namespace rwkit {
// The main window's menu bar (menus.cpp) and status bar (bars.cpp).
void build_menu_bar(detail::Win& w, const std::vector<MenuItem>& menu);
void install_status(detail::Win& w);
}  // namespace rwkit
