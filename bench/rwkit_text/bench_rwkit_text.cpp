// 10,000 lines appended to a scrolling text window and scrolled through page
// by page, the events processed after each page (the kit's window repaints at
// most once a frame, the bare one at every page), beside a bare
// QPlainTextEdit of the same size and font fed the same lines.  Prints the median of five runs of each, in
// seconds, as JSON; `--check` compares the two texts and leaves, `--ours`
// times the kit's side once.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os.h"
#include "kits/rwkit/rwkit.h"

namespace {

std::vector<std::string> lines() {
  std::vector<std::string> out;
  char b[160];
  for (int i = 1; i <= 10000; ++i) {
    std::snprintf(b, sizeof b, " %6d %10.4f %12.2f %12.2f  %s", i, 5.0 + 0.02 * i, 1000.0 + (i * 37 % 977),
                  12.5 * (i % 13), i % 50 == 0 ? "> cycle" : "");
    out.emplace_back(b);
  }
  return out;
}

QSize window_size;  // of the kit's text window, given to the bare one too

QFont fixed_font() {
  QFont f(QString::fromStdString(rwkit::fixed_face()));
  f.setPixelSize(11);  // courier 8
  return f;
}

// Lines in sight in the kit's window: one page.
int page_lines() {
  const int h = window_size.isValid() ? window_size.height() : 300;
  return std::max(1, h / QFontMetrics(fixed_font()).lineSpacing() - 1);
}

double ours(const std::vector<std::string>& text, std::string* all = nullptr) {
  QElapsedTimer t;
  t.start();
  const int w = rwkit::create_window("Log file:", 0.1, 0.1, 0.4, 0.35, {}, 0, rwkit::select_font("courier", 8));
  const rwkit::Rect r = rwkit::get_rect(w);
  window_size = QSize(r.right - r.left, r.bottom - r.top);
  for (const std::string& l : text) rwkit::write_scroll_line(w, l);
  rwkit::process_events();
  const int page = page_lines();
  for (int line = 1; line <= int(text.size()); line += page) {
    rwkit::set_scroll_position(w, line);
    QCoreApplication::processEvents();
  }
  const double s = t.nsecsElapsed() * 1e-9;
  if (all) *all = rwkit::window_text(w);
  rwkit::destroy_window(w);
  return s;
}

double bare(const std::vector<std::string>& text, std::string* all = nullptr) {
  QElapsedTimer t;
  t.start();
  auto* e = new QPlainTextEdit;
  e->setReadOnly(true);
  e->setFont(fixed_font());
  e->resize(window_size);
  e->show();
  for (const std::string& l : text) e->appendPlainText(QString::fromLocal8Bit(l.c_str()));
  QCoreApplication::processEvents();
  const int page = e->verticalScrollBar()->pageStep();
  for (int line = 0; line < int(text.size()); line += page) {
    e->verticalScrollBar()->setValue(line);
    QCoreApplication::processEvents();
  }
  const double s = t.nsecsElapsed() * 1e-9;
  if (all) *all = e->toPlainText().toStdString();
  delete e;
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  platform::set_env("QT_QPA_PLATFORM", "offscreen");
  if (!rwkit::initialise_kit()) return 1;
  const std::vector<std::string> text = lines();
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
    std::string a, b;
    ours(text, &a);
    bare(text, &b);
    std::printf("%s\n", a == b ? "same text" : "texts differ");
    return a == b ? 0 : 1;
  }
  if (argc > 1 && std::strcmp(argv[1], "--ours") == 0) return std::printf("%.4f\n", ours(text)), 0;
  std::vector<double> o, q;
  for (int k = 0; k < 5; ++k) o.push_back(ours(text)), q.push_back(bare(text));
  std::printf("{\"lines\": %zu, \"rwkit_s\": %.4f, \"bare_qplaintextedit_s\": %.4f}\n", text.size(), median(o), median(q));
  return 0;
}
