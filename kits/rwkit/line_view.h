// The scrolling text of a text window: lines kept as they came, only the
// lines in sight painted, a mark made with the mouse, a typed line at the end.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QRawFont>

#include <array>

#include <functional>
#include <vector>

namespace rwkit::detail {

class LineView : public QAbstractScrollArea {
 public:
  explicit LineView(QWidget* parent = nullptr);
  void append(const QString& line, int colour = -1);  // colour: RGB integer, -1 the default
  void set_text(const QString& text);
  int count() const { return int(lines_.size()); }
  QString text() const;
  QString line(int k) const { return lines_[std::size_t(k)]; }
  // The mark, from where the left button went down to where it is now.
  QString marked() const;
  bool has_mark() const;
  void clear_mark();
  void mark_all();
  void scroll_to(int line, int column);  // 0-based line at the top
  int top() const;
  QRect line_rect(int line) const;  // in the viewport
  int line_height() const;
  // A line typed at the end: begun with an empty line, ended by Enter.
  void begin_input();
  QString input() const;
  void end_input();
  bool input_ended() const { return ended_; }
  std::function<void(QPoint)> marked_by_mouse;  // after a left-button drag that left a mark
  // Repaints of the window come at most once a frame while the text is in
  // sight; one held back is made when the frame is over.
  bool eventFilter(QObject* o, QEvent* e) override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  struct Pos {
    int line = -1, col = 0;
  };
  Pos at(QPoint p) const;
  void adjust();
  void settle();  // scroll bars brought up to the appended lines
  int visible_lines() const;
  void show_end();
  std::pair<Pos, Pos> ordered() const;
  int x_of(int line, int col) const;
  void draw_line(QPainter& p, QPointF at, const QString& text);

  std::vector<QString> lines_;
  std::vector<int> colours_;
  Pos anchor_, caret_;
  int widest_ = 0;  // characters of the longest line
  int input_ = -1;  // the line typed into
  bool ended_ = false;
  bool dragging_ = false;
  QFont glyphs_font_;
  QRawFont raw_;
  std::array<quint32, 95> glyph_{};
  std::array<double, 95> advance_{};
  QElapsedTimer painted_;  // since the window's last repaint
  bool held_ = false;      // a repaint of the window waits for the frame
  bool pending_ = false;   // lines appended since the scroll bars last followed
  bool follow_ = false;    // the text was at its end when they came
};

}  // namespace rwkit::detail
