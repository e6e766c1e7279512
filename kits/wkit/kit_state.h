// Internal state of the windowing layer, shared by its source files.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <deque>
#include <optional>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"

class QAction;
class QMainWindow;
class QPlainTextEdit;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;

namespace wkit::detail {

// One drawing primitive as drawn, in pixels of its picture (y down), with the
// colour, line type and clipping rectangle it was drawn with.  The record of a
// picture is what the vector writers (SVG, PostScript) write.  Batches fill
// the primitives of a cleared picture again: a field added here needs its
// default in reuse_for_fill (draw.cpp) too.
struct Primitive {
  enum class Kind { Clear, Lines, Rectangle, Markers, Text, Polygon, Image };
  Kind kind = Kind::Clear;
  unsigned rgb = 0;
  LineType line = LineType::Solid;
  bool filled = false;
  QRectF clip;                  // null: not clipped
  std::vector<QPointF> points;  // Lines: one connected run; Rectangle: two corners; Polygon: the corners;
                                // Markers: the centres; Text: the base point; Clear: none
  double size = 0;              // Markers: half the cross; Text: the height in pixels
  double stretch = 1;           // Text: horizontal scale of the font
  double advance = 0;           // Text: its width in pixels before the scale
  int font = 102;               // Text: family 101-104
  std::string text;
  TextAlign align = TextAlign::Left;
  bool vertical = false;
  double width = 1;             // line width in pixels
  double angle = 0;             // Text: degrees anticlockwise (vertical: 90)
  int style = 0;                // Text: 1 bold, 2 italic, 4 underlined
  QImage image;                 // Image: drawn into the rectangle of points[0], points[1]
};
using Record = std::vector<Primitive>;

// Graphics units and drawing area of a window or bitmap.  The area is given
// in fractions of the picture (y up); the units map onto it and drawing is
// clipped to it.
struct Frame {
  float ux1 = 0, uy1 = 0, ux2 = 1, uy2 = 1;
  float ax1 = 0, ay1 = 0, ax2 = 1, ay2 = 1;
};

// An off-screen bitmap.
struct Bitmap {
  QImage picture;
  Record record;
  Frame frame;
};

// A drawing surface: paints its backing picture, nothing else.
class Canvas : public QWidget {
 public:
  explicit Canvas(int handle, QWidget* parent = nullptr);
  int handle() const { return handle_; }
  QImage& picture();
  Record& record() { return record_; }
  // Shapes shown over the picture (overlay drawing), in pixels.
  Record& overlay() { return overlay_; }
  // The picture with the overlay painted over it.
  QImage shown();
  void repaint_now();  // our own repaint: no Expose message for it

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  int handle_;
  QImage picture_;
  Record record_;
  Record overlay_;
  bool own_update_ = false;
};

struct Window {
  int handle = 0;
  QPointer<QWidget> top;     // the top-level widget (root and child windows)
  QPointer<Canvas> canvas;   // where drawing and the pointer go
  Frame frame;
  QPointer<QStatusBar> status;
  std::map<int, QPointer<QToolBar>> toolbars;  // by resource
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
  int selected_bitmap = 0;  // drawing goes to this bitmap when nonzero
  std::map<int, Bitmap> bitmaps;
  int next_bitmap = 1;
  Panes panes;

  std::deque<Message> queue;
  bool enabled[16] = {};
  std::map<int, QTimer*> timers;
  CursorShape cursor = CursorShape::Arrow;

  std::map<int, MenuTable> menu_tables;
  std::map<int, QAction*> menu_items;
  std::multimap<int, QPointer<QAction>> tool_items;  // toolbar buttons by command id

  Script script;
  std::size_t script_pos = 0;
  bool script_on = false;
  // Dialog steps (button, field) are run by the dialog code.
  std::function<bool(const ScriptStep&, std::string& why)> dialog_step;
  bool script_failed = false;
  std::string script_failure;
  std::function<void(const std::string&)> script_probe;

  int last_exit = 0;  // answer of the last modal dialog, box or selector
  std::string last_filter;  // of the last file selector
  std::string last_proposed;  // the name it was opened on

  bool err = false;
  std::string err_text;
};

State& state();
void set_error(const std::string& text);
// A top-level window inside the available area of its screen (screen_fit.cpp):
// cut to the area with its frame, at `wanted` (the frame's corner) when it
// fits there, else centred on `parent` (the area's centre without one).
void fit_on_screen(QWidget* w, const QWidget* parent, std::optional<QPoint> wanted = std::nullopt);
// The same, then shown, and fitted again once the window manager framed it.
void show_on_screen(QWidget* w, const QWidget* parent, std::optional<QPoint> wanted = std::nullopt);
// The size a window's layout asks for, unbounded by the screen.
void natural_size(QWidget* w);
// A frameless scroll area around a dialog's body that asks for the body's size.
QScrollArea* scrolling_body(QWidget* body);
// The same with the code of the services' error query (take_service_error).
void set_service_error(ServiceError code, const std::string& text);
// The widget of a field of a loaded dialog; null when there is none.
QWidget* dialog_field_widget(int dialog, int field);
Window* find_window(int handle);
// The widget a window draws on: its canvas, or the text pane's editor.
QWidget* drawable(int handle);
// Graphics units to pixels of a picture of a frame and size, the constants
// worked out once, so that loops over many points stay small.
struct Unit_Map {
  double ax, aw, ay, ah, height, dux, duy;
  float ux1, uy1;
  Unit_Map(const Frame& f, double width, double height_)
      : ax(f.ax1 * width), aw((f.ax2 - f.ax1) * width), ay(f.ay1 * height_), ah((f.ay2 - f.ay1) * height_),
        height(height_), dux(double(f.ux2 - f.ux1)), duy(double(f.uy2 - f.uy1)), ux1(f.ux1), uy1(f.uy1) {}
  double x(float gx) const { return ax + (gx - ux1) / dux * aw; }
  double y(float gy) const { return height - (ay + (gy - uy1) / duy * ah); }
};
// Graphics units to pixels of a picture of the given size, and back.
void frame_to_pixels(const Frame& f, double width, double height, float gx, float gy, double& px, double& py);
void pixels_to_frame(const Frame& f, double width, double height, double px, double py, float& gx, float& gy);
// Units and area of the selected window or bitmap; null when none.
Frame* selected_frame();
// Picture and record of the selected window or bitmap; false (error set,
// naming `what`) when there is none.
bool selected_surface(const char* what, const QImage*& image, const Record*& record);
// Paints primitives of a record (lines and rectangles) with their colours,
// line types and clips.
void paint_shapes(QPainter& painter, const Record& shapes);
// The current fill style, and the height of a character cell in the
// graphics units of the selected window or bitmap.
FillStyle fill_style();
float char_height_units();
// Many shapes drawn at once, corners in graphics units: filled polygons in
// one colour, and line runs in the current colour, line type and width.
// Each shape is one primitive of the record; a corner that is not a number
// drops its shape.
bool fill_polygons(const std::vector<std::vector<QPointF>>& polygons, unsigned rgb);
// The pixels of the drawing target that a rectangle of graphics units covers
// (top left, width and height); false when nothing is drawn on.
bool pixel_rect(float x1, float y1, float x2, float y2, QRect& r);
// An image over those pixels, recorded as one (the vector writers embed it).
bool put_image(const QImage& img, const QRect& r);
bool draw_runs(const std::vector<std::vector<QPointF>>& runs);
// Filled convex polygons of `per` corners each (corners one after the
// other), each in its own colour, later ones over earlier ones; each one
// primitive of the record.
bool fill_polygon_batch(const std::vector<QPointF>& corners, std::size_t per, const std::vector<unsigned>& rgb);
// The same with one shape (corners in units about the origin) moved to each
// centre (x, y).
bool fill_polygon_batch(const std::vector<float>& x, const std::vector<float>& y, const std::vector<QPointF>& shape,
                        const std::vector<unsigned>& rgb);
// The page that stands in for the windows while a hardcopy is open (their
// units and areas hold); null when none is.
Bitmap* hardcopy_page();
// Markers one character cell of the current font wide and high, at points
// in graphics units.
bool character_markers(const std::vector<float>& x, const std::vector<float>& y);
// Family name of a text font 101-104.
const char* font_family(int family);
// The pixels of an image as a picture.
Picture to_picture(const QImage& image);
// Queues a message when its kind is switched on.
void push(const Message& m);
void fail_script(const std::string& why);
// Runs the next event step of the script; false when none is left.
bool run_script_step();
// When the head of the script is a wait step whose text the text pane shows:
// takes it and runs the event steps after it; false when it is not.
bool run_steps_after_wait();
// Saves the widget as drawn (children included) to a PNG file.
bool save_widget_picture(QWidget* widget, const std::string& path);
// While the head of the script is "snapshot modal FILE", saves the widget
// there and moves on; false (the run failed) when a picture cannot be saved.
bool take_modal_snapshots(QWidget* widget);
// Shows a status tip (a highlighted menu item's or button's prompt) in the
// window's status bar.
void show_status_tip(int handle, const QString& text);
// The widget an OpenGL field of a dialog is drawn in, made by the OpenGL
// layer once it registers its maker; until then such a field is a blank panel.
using FieldMaker = std::function<QWidget*(int dialog, const DialogField& field)>;
void register_gl_field_maker(FieldMaker maker);
// Processing events may leave another OpenGL context current (the screen's
// composition of an OpenGL widget): the kit calls the OpenGL layer's resume
// after it has processed events, to make the selected target current again.
void register_gl_resume(std::function<void()> resume);
void gl_resume();
// Runs a modal dialog's own event loop, then resumes the selected OpenGL
// target: every nested loop of the kit (boxes, selectors, choosers) ends here.
int exec_modal(QDialog& dialog);
// The text of an editor as it was put in: a wrapped read-only pane keeps a
// label and its value on one screen line with non-breaking blanks after each
// colon, which are blanks again here (and in what is copied from it).
std::string editor_text(const QPlainTextEdit& editor);

}  // namespace wkit::detail
