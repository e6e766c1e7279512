// The script driver: stands in for the person at the screen.  Event steps go
// through the same Qt events a person would cause; answer steps are taken
// by the modal calls that ask for them.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>

#include "platform/wkit/kit_state.h"

namespace wkit {
namespace detail {

// The first failure is kept: later calls return early, so the stored reason names what stopped the
// run and not what followed from it.
void fail_script(const std::string& why) {
  State& s = state();
  if (s.script_failed) return;
  s.script_failed = true;
  s.script_failure = why;
  set_error("script: " + why);
}

namespace {

QPointF pixel(int handle, float gx, float gy) {
  double px = 0, py = 0;
  units_to_pixels(handle, gx, gy, px, py);
  return {px, py};
}

// sendEvent delivers at once and does not take ownership, so the event can live on the stack and
// the widget's handlers have run on return.
void send_mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
                Qt::MouseButtons held) {
  QMouseEvent ev(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &ev);
}

Qt::MouseButton qt_button(int b) {
  switch (b) {
    case 2: return Qt::MiddleButton;
    case 3: return Qt::RightButton;
    default: return Qt::LeftButton;
  }
}

// Plays a click as press and release at one point, and a drag as press, four evenly spaced moves
// and release. A drag from pixel 0 to 100 moves through 25, 50, 75 and 100, so the last move
// already lies on the release point.
bool run_mouse(const ScriptStep& st, std::string& why) {
  Window* w = find_window(st.window);
  if (!w || !w->canvas) {
    why = "no drawing window " + std::to_string(st.window);
    return false;
  }
  QWidget* c = w->canvas;
  const Qt::MouseButton b = qt_button(st.id);
  const QPointF from = pixel(st.window, st.x1, st.y1);
  send_mouse(c, QEvent::MouseButtonPress, from, b, b);
  if (st.kind == ScriptStep::Kind::Drag) {
    const QPointF to = pixel(st.window, st.x2, st.y2);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i)
      send_mouse(c, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton, b);
    // The last argument is the set of buttons held after the event, hence none on release, while
    // the moves before it report `b` as held.
    send_mouse(c, QEvent::MouseButtonRelease, to, b, Qt::NoButton);
  } else {
    send_mouse(c, QEvent::MouseButtonRelease, from, b, Qt::NoButton);
  }
  return true;
}

bool run_step(const ScriptStep& st, std::string& why) {
  State& s = state();
  switch (st.kind) {
    case ScriptStep::Kind::Menu: {
      auto it = s.menu_items.find(st.id);
      if (it == s.menu_items.end()) {
        why = "no menu item " + std::to_string(st.id);
        return false;
      }
      if (!it->second->isEnabled()) {
        why = "menu item " + std::to_string(st.id) + " is disabled";
        return false;
      }
      it->second->trigger();
      return true;
    }
    case ScriptStep::Kind::Button:
    case ScriptStep::Kind::Field:
      // The function is empty while no dialog has installed one, and calling an empty
      // std::function would throw.
      if (!s.dialog_step) {
        why = "no dialog is shown";
        return false;
      }
      return s.dialog_step(st, why);
    case ScriptStep::Kind::Box:
    case ScriptStep::Kind::Selector:
      // These steps are consumed by take_script_answer. One that arrives here was at the head of
      // the script when no modal call was asking for it.
      why = "an answer for a question that was not asked";
      return false;
    case ScriptStep::Kind::Drag:
    case ScriptStep::Kind::Click:
      return run_mouse(st, why);
    case ScriptStep::Kind::Snapshot:
      if (!save_window_picture(st.window, st.text)) {
        why = "cannot save the snapshot " + st.text;
        return false;
      }
      return true;
    case ScriptStep::Kind::Close: {
      Window* w = find_window(st.window);
      if (!w) {
        why = "no window " + std::to_string(st.window);
        return false;
      }
      QCloseEvent ev;
      // Whether the window accepted the event is not looked at: the step counts as done even when
      // the close is refused.
      QCoreApplication::sendEvent(w->top, &ev);
      return true;
    }
  }
  return false;
}

}  // namespace

// False covers a script that is off, finished, already failed or failing on this step;
// script_failed() tells a failure from the rest.
bool run_script_step() {
  State& s = state();
  if (!s.script_on || s.script_failed || s.script_pos >= s.script.size()) return false;
  // The step is copied and the position moved on before it runs, because running it may open a
  // dialog that takes the following steps from the same script. The position then also serves as a
  // number counted from 1 for the failure text.
  const ScriptStep st = s.script[s.script_pos++];
  std::string why;
  if (!run_step(st, why)) {
    fail_script("step " + std::to_string(s.script_pos) + ": " + why);
    return false;
  }
  return true;
}

}  // namespace detail

using namespace detail;

// Forgets an earlier script failure but leaves the kit's own error flag alone. An empty script
// still switches scripting on, so a modal call that asks for an answer then fails the run.
void set_script(const Script& script) {
  State& s = state();
  s.script = script;
  s.script_pos = 0;
  s.script_on = true;
  s.script_failed = false;
  s.script_failure.clear();
}

void end_script() {
  State& s = state();
  s.script.clear();
  s.script_pos = 0;
  s.script_on = false;
  s.script_failed = false;
  s.script_failure.clear();
}

bool scripted() { return state().script_on; }
bool script_failed() { return state().script_failed; }
std::string script_failure() { return state().script_failure; }

// Takes the head step only when it is of the kind asked for. Any other kind, or the end of the
// script, fails the whole run; `step` is written only when true is returned.
bool take_script_answer(ScriptStep::Kind kind, ScriptStep& step) {
  State& s = state();
  if (!s.script_on) return false;
  if (s.script_failed) return false;
  if (s.script_pos >= s.script.size() || s.script[s.script_pos].kind != kind) {
    fail_script(std::string("a ") + (kind == ScriptStep::Kind::Box ? "message box" : "selector") +
                " with no scripted answer");
    return false;
  }
  step = s.script[s.script_pos++];
  return true;
}

}  // namespace wkit
