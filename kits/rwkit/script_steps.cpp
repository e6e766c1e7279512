// The first kit's script standing in for the person while the message loop
// runs: its event steps are played on this kit's windows whenever the loop
// is idle; answer steps stay for the modal calls that take them.
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <fstream>

#include "kits/rwkit/core_state.h"
#include "kits/rwkit/dialog_state.h"
#include "kits/wkit/kit_state.h"
#include "kits/wkit/wkit.h"

namespace rwkit {

using namespace detail;

namespace {

using Step = wkit::ScriptStep;

QPoint pixel_of(View* v, float fx, float fy) {
  return QPoint(int(fx * v->width() + 0.5f), int(fy * v->height() + 0.5f));
}

void mouse(View* v, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(at), v->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(v, &e);
}

// One event step on this kit's windows (window 0: the main window); mouse
// positions are fractions of the window's drawing area; a snapshot to a
// ".txt" file keeps the window's text.
bool play_step(const Step& s, std::string& why) {
  const int handle = s.window ? s.window : kit().main;
  Win* w = find(handle);
  switch (s.kind) {
    case Step::Kind::Menu: send_command(s.id); return true;
    case Step::Kind::Close:
      if (!w) return why = "no window " + std::to_string(handle) + " to close", false;
      w->top->close();
      return true;
    case Step::Kind::Snapshot:
      if (!w) return why = "no window " + std::to_string(handle) + " to photograph", false;
      if (s.text.size() > 4 && s.text.compare(s.text.size() - 4, 4, ".txt") == 0) {  // a text window's text
        std::ofstream out(s.text, std::ios::binary);
        out << window_text(handle);
        return out ? true : (why = "cannot write " + s.text, false);
      }
      return save_window_picture(handle, s.text) ? true : (why = last_error(), false);
    case Step::Kind::Click: {
      if (!w || !w->view) return why = "no window " + std::to_string(handle) + " to click", false;
      const Qt::MouseButton b = s.id == 3 ? Qt::RightButton : Qt::LeftButton;
      const QPoint p = pixel_of(w->view, s.x1, s.y1);
      mouse(w->view, QEvent::MouseButtonPress, p, b, b);
      mouse(w->view, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
      return true;
    }
    case Step::Kind::Drag: {
      if (!w || !w->view) return why = "no window " + std::to_string(handle) + " to drag in", false;
      const QPoint a = pixel_of(w->view, s.x1, s.y1), b = pixel_of(w->view, s.x2, s.y2);
      mouse(w->view, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
      for (int k = 1; k <= 4; ++k) mouse(w->view, QEvent::MouseMove, a + (b - a) * k / 4, Qt::NoButton, Qt::LeftButton);
      mouse(w->view, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
      return true;
    }
    default: return why = "nothing waits for this answer", false;
  }
}

}  // namespace

namespace detail {

// Runs the next step when the loop has nothing else to do; at the end of
// the script (or when it failed) the main window is closed, and the loop
// ends even if its close routine keeps it.
void script_tick() {
  wkit::detail::State& s = wkit::detail::state();
  if (!s.script_on) return;
  if (s.script_failed || s.script_pos >= s.script.size()) {
    if (Win* w = find(kit().main)) w->top->close();
    end_message_loop();
    return;
  }
  const Step step = s.script[s.script_pos++];
  std::string why;
  if (!play_step(step, why)) wkit::detail::fail_script("step " + std::to_string(s.script_pos) + ": " + why);
}

// Plays the snapshot steps at the head of the script: the pictures a test
// takes of a window while the program waits for a typed line.
void play_snapshots() {
  wkit::detail::State& s = wkit::detail::state();
  while (s.script_on && !s.script_failed && s.script_pos < s.script.size() &&
         s.script[s.script_pos].kind == Step::Kind::Snapshot) {
    const Step step = s.script[s.script_pos++];
    std::string why;
    if (!play_step(step, why)) wkit::detail::fail_script("step " + std::to_string(s.script_pos) + ": " + why);
  }
}

// The answer at the head of the script for a modal dialog of this kit:
// its field steps ("field ITEM 0 TEXT", 1 or 0 for a check box or radio
// button), a "snapshot modal FILE", then "button ITEM 0" or "key 0 Escape"
// (or Return).  False, the script failed, when the head holds no answer.
bool script_dialog_answer(const std::string& title, DialogAnswer& a) {
  wkit::detail::State& s = wkit::detail::state();
  a = DialogAnswer{};
  while (s.script_on && !s.script_failed && s.script_pos < s.script.size()) {
    const Step& st = s.script[s.script_pos];
    if (st.kind == Step::Kind::Field) {
      a.values.emplace_back(st.id, st.text);
    } else if (st.kind == Step::Kind::Snapshot && st.window == wkit::ModalWindow) {
      a.snapshot = st.text;
    } else if (st.kind == Step::Kind::Button) {
      a.end = DialogAnswer::End::Press, a.press = st.id;
      ++s.script_pos;
      return true;
    } else if (st.kind == Step::Kind::Key) {
      a.end = st.text == "Return" ? DialogAnswer::End::Enter : DialogAnswer::End::Escape;
      ++s.script_pos;
      return true;
    } else {
      break;
    }
    ++s.script_pos;
  }
  wkit::detail::fail_script("dialog \"" + title + "\" with no scripted answer");
  return false;
}

}  // namespace detail

}  // namespace rwkit
