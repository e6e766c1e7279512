// Internal state of the windowing layer, shared by its source files.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/wkit/wkit.h"

class QAction;
class QMainWindow;
class QPlainTextEdit;
class QSplitter;
class QTimer;

namespace wkit::detail {

// A drawing surface: paints its backing picture, nothing else.
class Canvas : public QWidget {
 public:
  explicit Canvas(int handle, QWidget* parent = nullptr);
  int handle() const { return handle_; }
  QImage& picture();
  void repaint_now();  // our own repaint: no Expose message for it

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  int handle_;
  QImage picture_;
  bool own_update_ = false;
};

struct Window {
  int handle = 0;
  QPointer<QWidget> top;     // the top-level widget (root and child windows)
  QPointer<Canvas> canvas;   // where drawing and the pointer go
  float ux1 = 0, uy1 = 0, ux2 = 1, uy2 = 1;
};

struct MenuEntry {
  QAction* action = nullptr;
  int parent_popup = -1;  // index into State::popups, -1 the menu bar
};

struct State {
  bool started = false;
  std::unique_ptr<QObject> filter;
  QPointer<QMainWindow> root;
  QPointer<QSplitter> splitter;
  QPointer<QPlainTextEdit> text;
  std::map<int, QPointer<QPlainTextEdit>> editors;  // by window handle
  std::map<int, Window> windows;
  int next_handle = 1;
  int selected = 0;
  Panes panes;

  std::deque<Message> queue;
  bool enabled[16] = {};
  std::map<int, QTimer*> timers;
  CursorShape cursor = CursorShape::Arrow;

  std::map<int, MenuTable> menu_tables;
  std::map<int, QAction*> menu_items;

  Script script;
  std::size_t script_pos = 0;
  bool script_on = false;
  // Dialog steps (button, field) are run by the dialog code.
  std::function<bool(const ScriptStep&, std::string& why)> dialog_step;
  bool script_failed = false;
  std::string script_failure;

  int last_exit = 0;  // answer of the last modal dialog, box or selector

  bool err = false;
  std::string err_text;
};

State& state();
void set_error(const std::string& text);
Window* find_window(int handle);
// The widget a window draws on: its canvas, or the text pane's editor.
QWidget* drawable(int handle);
// Queues a message when its kind is switched on.
void push(const Message& m);
void fail_script(const std::string& why);
// Runs the next event step of the script; false when none is left.
bool run_script_step();
Picture picture_of(const QImage& image);
// Saves the widget as drawn (children included) to a PNG file.
bool save_widget_picture(QWidget* widget, const std::string& path);
// While the head of the script is "snapshot modal FILE", saves the widget
// there and moves on; false (the run failed) when a picture cannot be saved.
bool take_modal_snapshots(QWidget* widget);

}  // namespace wkit::detail
