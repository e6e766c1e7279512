// The script driver: stands in for the person at the screen.  Event steps go
// through the same Qt events a person would cause; answer steps are taken
// by the modal calls that ask for them.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "kits/wkit/dialog_state.h"
#include "kits/wkit/kit_state.h"
#include "kits/wkit/mouse_keys.h"

namespace wkit {
namespace detail {

// The first failure wins: later calls return at once, so script_failure keeps the cause and not
// its consequences. The flag stops further steps and answers until set_script or end_script clears
// it.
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

// sendEvent delivers directly, so the widget has handled the event by the time this returns.
// button is the one that changed and held is the state after the event: a press passes b and b, a
// move during a drag NoButton and b, a release b and NoButton.
void send_mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
                Qt::MouseButtons held, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QMouseEvent ev(type, at, w->mapToGlobal(at), button, held, keys);
  QCoreApplication::sendEvent(w, &ev);
}

// Any number other than 2 and 3 means the left button.
Qt::MouseButton qt_button(int b) {
  switch (b) {
    case 2: return Qt::MiddleButton;
    case 3: return Qt::RightButton;
    default: return Qt::LeftButton;
  }
}

// The text of the window's editor, replacing the file whole.
bool save_editor_text(int window, const std::string& file) {
  auto it = state().editors.find(window);
  if (it == state().editors.end() || !it->second) return false;
  return platform::replace_file(file, editor_text(*it->second) + "\n");
}

// A snapshot named .svg, .ps, .eps, .jpg or .jpeg is the window's drawn
// picture in that form; any other name gets the window as on screen
// (widgets included) as PNG.  The program's drawing selection is kept.
bool snapshot(int window, const std::string& file) {
  // The ending is compared in lower case: "plot.EPS" gives "eps". A name without a dot gets an
  // empty ending and so the PNG branch, while "txt" writes the editor's text instead of a picture.
  const std::size_t dot = file.find_last_of('.');
  const std::string ext = dot == std::string::npos ? "" : text::lower(file.substr(dot + 1));
  if (ext == "txt") return save_editor_text(window, file);
  if (ext != "svg" && ext != "ps" && ext != "eps" && ext != "jpg" && ext != "jpeg")
    return save_window_picture(window, file);
  State& s = state();
  // WindowSelect changes the selection, so both values are kept beforehand and put back whether or
  // not the saving worked.
  const int window_was = s.selected, bitmap_was = s.selected_bitmap;
  const bool ok = WindowSelect(window) && save_picture(file);
  s.selected = window_was;
  s.selected_bitmap = bitmap_was;
  return ok;
}

bool run_mouse(const ScriptStep& st, std::string& why) {
  Window* w = find_window(st.window);
  if (!w || !w->canvas) {
    why = "no drawing window " + std::to_string(st.window);
    return false;
  }
  QWidget* c = w->canvas;
  const Qt::MouseButton b = qt_button(st.id);
  const QPointF from = pixel(st.window, st.x1, st.y1);
  const Qt::KeyboardModifiers keys = key_modifiers(st.keys);
  // The pointer comes to the point before its button goes down.
  send_mouse(c, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  send_mouse(c, QEvent::MouseButtonPress, from, b, b, keys);
  if (st.kind == ScriptStep::Kind::Drag) {
    const QPointF to = pixel(st.window, st.x2, st.y2);
    const int steps = 4;
    // Intermediate moves let the canvas follow the drag. From (10, 10) to (50, 30) they arrive at
    // (20, 15), (30, 20), (40, 25) and (50, 30), so the last one is already where the button is
    // released.
    for (int i = 1; i <= steps; ++i)
      send_mouse(c, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton, b, keys);
    send_mouse(c, QEvent::MouseButtonRelease, to, b, Qt::NoButton, keys);
  } else {
    send_mouse(c, QEvent::MouseButtonRelease, from, b, Qt::NoButton);
  }
  return true;
}

bool run_step(const ScriptStep& st, std::string& why) {
  State& s = state();
  switch (st.kind) {
    case ScriptStep::Kind::Menu: {
      QAction* a = nullptr;
      // A menu item with this number comes first. Toolbar buttons are looked through only when
      // there is none, and the first one with an action is taken, since several may share a
      // number.
      if (auto it = s.menu_items.find(st.id); it != s.menu_items.end()) a = it->second;
      for (auto [t, end] = s.tool_items.equal_range(st.id); !a && t != end; ++t) a = t->second;
      if (!a) {
        why = "no menu item or toolbar button " + std::to_string(st.id);
        return false;
      }
      // Qt ignores a trigger on a disabled action, so without this test the step would pass
      // without having done anything.
      if (!a->isEnabled()) {
        why = "menu item " + std::to_string(st.id) + " is disabled";
        return false;
      }
      // The slots run inside this call. One that opens a message box or selector takes the next
      // steps as its answers before trigger() returns.
      a->trigger();
      return true;
    }
    case ScriptStep::Kind::Button:
    case ScriptStep::Kind::Field:
    case ScriptStep::Kind::Cell:
    case ScriptStep::Kind::Key:
      if (!s.dialog_step) {
        why = "no dialog is shown";
        return false;
      }
      return s.dialog_step(st, why);
    // These answers are taken by take_script_answer while the box or selector asks. One that
    // arrives here was reached as an ordinary step, with nothing asking for it.
    case ScriptStep::Kind::Box:
    case ScriptStep::Kind::Selector:
      why = "an answer for a question that was not asked";
      return false;
    case ScriptStep::Kind::Drag:
    case ScriptStep::Kind::Click:
      return run_mouse(st, why);
    case ScriptStep::Kind::Wheel: {
      Window* w = find_window(st.window);
      if (!w || !w->canvas) {
        why = "no drawing window " + std::to_string(st.window);
        return false;
      }
      const QPointF at = pixel(st.window, st.x1, st.y1);
      // Qt counts 120 for one notch of a common wheel, so an id of -2 sends -240, two notches the
      // other way.
      QWheelEvent ev(at, w->canvas->mapToGlobal(at), QPoint(), QPoint(0, 120 * st.id), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(w->canvas, &ev);
      return true;
    }
    case ScriptStep::Kind::Snapshot:
      if (st.window == DialogWindow) {
        if (save_loaded_dialog_picture(st.dialog, st.text)) return true;
        why = "cannot save the snapshot " + st.text + ": " + error_text();
        return false;
      }
      if (!snapshot(st.window, st.text)) {
        why = "cannot save the snapshot " + st.text;
        return false;
      }
      return true;
    case ScriptStep::Kind::Wait:
      // The text is looked for once, without waiting here; run_steps_after_wait is the way past a
      // Wait while the program is still busy.
      if (text_pane_text().find(st.text) != std::string::npos) return true;
      why = "the text pane does not show \"" + st.text + "\" and nothing is running";
      return false;
    case ScriptStep::Kind::Hold: {
      // 3000 rounds with a sleep of 20 ms make up the 60 s; time spent handling events comes on
      // top. Handling them keeps the windows alive meanwhile, and a file that already exists ends
      // the step at once.
      for (int i = 0; i < 3000; ++i) {
        if (platform::file_exists(st.text)) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      why = "nothing made " + st.text + " in 60 s";
      return false;
    }
    case ScriptStep::Kind::Close: {
      Window* w = find_window(st.window);
      if (!w) {
        why = "no window " + std::to_string(st.window);
        return false;
      }
      // The window's own close handling decides what happens. The step counts as done either way,
      // and w is not used after the event because the handler may have removed the window.
      QCloseEvent ev;
      QCoreApplication::sendEvent(w->top, &ev);
      return true;
    }
    case ScriptStep::Kind::Probe:
      if (!s.script_probe) {
        why = "no probe for " + st.text;
        return false;
      }
      {
        // The probe reads where it likes; the program keeps its selection.
        const int selected = dialogs().selected;
        s.script_probe(st.text);
        dialogs().selected = selected;
      }
      return true;
    case ScriptStep::Kind::Resize:
      if (!window_resize(st.window, int(st.x1), int(st.y1))) {
        why = "cannot resize window " + std::to_string(st.window) + ": " + error_text();
        return false;
      }
      return true;
  }
  return false;
}

// Steps a program computing can take: those a person does unasked.
bool event_step(ScriptStep::Kind k) {
  using K = ScriptStep::Kind;
  // Dialog steps, answers, probes, holds and further waits are left out, so each of them ends the
  // run in run_steps_after_wait.
  return k == K::Menu || k == K::Drag || k == K::Click || k == K::Snapshot || k == K::Close || k == K::Resize ||
         k == K::Wheel;
}

}  // namespace

// Lets a computing program take its script further: when the next step is a Wait whose text is
// already in the text pane, it is passed together with the event steps right behind it. A text not
// there yet gives false without failing the script, so the call can be repeated.
bool run_steps_after_wait() {
  State& s = state();
  if (!s.script_on || s.script_failed || s.script_pos >= s.script.size()) return false;
  const ScriptStep& head = s.script[s.script_pos];
  if (head.kind != ScriptStep::Kind::Wait || text_pane_text().find(head.text) == std::string::npos) return false;
  ++s.script_pos;
  // With "wait A, menu 5, click, wait B" this runs the menu and click steps and stops before the
  // second wait, which needs a call of its own.
  while (!s.script_failed && s.script_pos < s.script.size() && event_step(s.script[s.script_pos].kind) &&
         run_script_step()) {
  }
  return !s.script_failed;
}

// False means no script, its end or a failure; script_failed() tells the failure from the others.
bool run_script_step() {
  State& s = state();
  if (!s.script_on || s.script_failed || s.script_pos >= s.script.size()) return false;
  // The step is copied and the position moved on before it runs, because its handlers may take
  // answers from the same script or replace it.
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

// Starts from the first step with any earlier failure forgotten. The probe is not touched, here or
// in end_script, so it may be set before the script.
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

void set_script_probe(std::function<void(const std::string& name)> probe) { state().script_probe = std::move(probe); }

bool scripted() { return state().script_on; }
bool script_failed() { return state().script_failed; }
std::string script_failure() { return state().script_failure; }

// Called by a modal call in place of asking the person. It gives false both without a script and
// after a failure; scripted() tells the two apart.
bool take_script_answer(ScriptStep::Kind kind, ScriptStep& step) {
  State& s = state();
  if (!s.script_on) return false;
  if (s.script_failed) return false;
  // A probe before the answer reads what stands while the box or selector is up.
  while (s.script_probe && s.script_pos < s.script.size() && s.script[s.script_pos].kind == ScriptStep::Kind::Probe) {
    // The name is copied and the position moved on first, so the probe is called with its own step
    // already behind it.
    const std::string name = s.script[s.script_pos++].text;
    const int selected = dialogs().selected;
    s.script_probe(name);
    dialogs().selected = selected;
  }
  // The next step must be the answer asked for. Any other kind, or the end of the script, fails
  // the script instead of leaving the modal call waiting, and the step that did not match is not
  // consumed.
  if (s.script_pos >= s.script.size() || s.script[s.script_pos].kind != kind) {
    fail_script(std::string("a ") + (kind == ScriptStep::Kind::Box ? "message box" : "selector") +
                " with no scripted answer");
    return false;
  }
  step = s.script[s.script_pos++];
  return true;
}

}  // namespace wkit

namespace wkit {

namespace {

// The whole word as a number.
template <class T>
bool to_number(const std::string& s, T& v) {
  // stoi and stof throw when there is no number or it is out of range. They also stop quietly at
  // the first foreign character: "12px" uses 2 of 4 characters and is refused, although v is then
  // already 12.
  try {
    std::size_t used = 0;
    if constexpr (std::is_same_v<T, int>) v = std::stoi(s, &used);
    else v = std::stof(s, &used);
    return used == s.size();
  } catch (const std::exception&) {
    return false;
  }
}
bool to_int(const std::string& s, int& v) { return to_number(s, v); }
bool to_float(const std::string& s, float& v) { return to_number(s, v); }

}  // namespace

// A variable that is not set is no error: the result is true and no script is started. The current
// script is replaced only after the whole text has been parsed.
bool set_script_from_env(const std::string& variable, std::string& why) {
  const auto file = platform::get_env(variable);
  if (!file) return true;
  std::ifstream in(*file);
  std::stringstream body;
  body << in.rdbuf();
  Script steps;
  // This catches a file that could not be opened. An empty file passes and sets a script without
  // steps, which still makes scripted() true.
  if (!in) {
    why = "cannot read the script " + *file;
    return false;
  }
  if (!parse_script(body.str(), steps, why)) return false;
  set_script(steps);
  return true;
}

// The script is cleared first and filled line by line, so after a failure it holds the steps
// before the bad line.
bool parse_script(const std::string& text, Script& script, std::string& why) {
  using K = ScriptStep::Kind;
  script.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in a message is that of the line in the
    // file.
    ++number;
    // A # starts a comment anywhere in the line, even within a text, so no step's text can contain
    // one.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string t; words >> t;) w.push_back(t);
    if (w.empty()) continue;
    auto bad = [&](const std::string& what) {
      why = "script line " + std::to_string(number) + ": " + what;
      return false;
    };
    // The rest of the line after the first n words, as written.
    auto rest = [&](std::size_t n) {
      // Reading the line again keeps the spacing inside the text: "field 7 2   New  name" with n =
      // 3 gives "New  name", where joining the words would lose the double space.
      std::istringstream again(line);
      std::string t;
      for (std::size_t i = 0; i < n; ++i) again >> t;
      std::string r;
      std::getline(again, r);
      const auto b = r.find_first_not_of(' ');
      return b == std::string::npos ? std::string() : r.substr(b);
    };
    ScriptStep st;
    const std::string& k = w[0];
    bool ok = true;
    if (k == "menu" && w.size() == 2) {
      st.kind = K::Menu;
      ok = to_int(w[1], st.id);
    } else if (k == "button" && w.size() == 3) {
      st.kind = K::Button;
      ok = to_int(w[1], st.id) && to_int(w[2], st.dialog);
    } else if (k == "field" && w.size() >= 3) {
      st.kind = K::Field;
      ok = to_int(w[1], st.id) && to_int(w[2], st.dialog);
      st.text = rest(3);
    } else if (k == "cell" && w.size() >= 5) {
      st.kind = K::Cell;
      ok = to_int(w[1], st.id) && to_int(w[2], st.dialog) && to_int(w[3], st.column) && to_int(w[4], st.row);
      st.text = rest(5);
    } else if (k == "key" && w.size() == 3) {
      st.kind = K::Key;
      ok = to_int(w[1], st.dialog);
      st.text = w[2];
      if (st.text != "Escape" && st.text != "Return" && st.text != "F1")
        return bad("a key is Escape, Return or F1: " + line);
    } else if (k == "wheel" && w.size() == 5) {
      st.kind = K::Wheel;
      ok = to_int(w[1], st.window) && to_int(w[2], st.id) && to_float(w[3], st.x1) && to_float(w[4], st.y1) &&
           st.id != 0;
    } else if (k == "box" && w.size() >= 2) {
      st.kind = K::Box;
      ok = to_int(w[1], st.id);
      st.text = rest(2);
    } else if (k == "wait" && w.size() >= 2) {
      st.kind = K::Wait;
      st.text = rest(1);
    } else if (k == "probe" && w.size() >= 2) {
      st.kind = K::Probe;
      st.text = rest(1);
    } else if (k == "hold" && w.size() >= 2) {
      st.kind = K::Hold;
      st.text = rest(1);
    } else if (k == "selector") {
      // The text may be empty here, while "choose" needs one. Both make a Selector step, so either
      // answers a selector, and shown tells them apart.
      st.kind = K::Selector;
      st.text = rest(1);
    } else if (k == "choose" && w.size() >= 2) {
      st.kind = K::Selector;
      st.shown = true;
      st.text = rest(1);
    } else if (k == "drag" && w.size() >= 6 && w.size() <= 8) {
      st.kind = K::Drag;
      // The left button unless a seventh word names another: "drag 1 0 0 5 5 3" uses the right
      // one. An eighth word, 0 to 3, gives the keys held, so the button must be written out before
      // it.
      st.id = 1;
      ok = to_int(w[1], st.window) && to_float(w[2], st.x1) && to_float(w[3], st.y1) && to_float(w[4], st.x2) &&
           to_float(w[5], st.y2) && (w.size() < 7 || (to_int(w[6], st.id) && st.id >= 1 && st.id <= 3)) &&
           (w.size() < 8 || (to_int(w[7], st.keys) && st.keys >= 0 && st.keys <= 3));
    } else if (k == "click" && w.size() == 5) {
      st.kind = K::Click;
      ok = to_int(w[1], st.window) && to_int(w[2], st.id) && to_float(w[3], st.x1) && to_float(w[4], st.y1);
    } else if (k == "snapshot" && w.size() >= 3) {
      st.kind = K::Snapshot;
      // The words "modal" and "dialog" stand where a window number would. "dialog" is followed by
      // the dialog's number, so the file name starts one word later: after three words in
      // "snapshot dialog 12 out.png", after two in "snapshot 2 out.png".
      if (w[1] == "modal") st.window = ModalWindow;
      else if (w[1] == "dialog") st.window = DialogWindow, ok = w.size() >= 4 && to_int(w[2], st.dialog);
      else ok = to_int(w[1], st.window);
      st.text = rest(st.window == DialogWindow ? 3 : 2);
    } else if (k == "close" && w.size() == 2) {
      st.kind = K::Close;
      ok = to_int(w[1], st.window);
    } else if (k == "resize" && w.size() == 4) {
      st.kind = K::Resize;
      int width = 0, height = 0;
      ok = to_int(w[1], st.window) && to_int(w[2], width) && to_int(w[3], height) && width > 0 && height > 0;
      // The step has no fields for a size, so the pixels travel in x1 and y1, and run_step turns
      // them back into ints.
      st.x1 = float(width), st.y1 = float(height);
    } else {
      return bad("unknown step or wrong number of words: " + line);
    }
    // Numbers outside the range a step allows end here as well, such as a wheel step of 0 notches
    // or a width of 0.
    if (!ok) return bad("not a number where one is needed: " + line);
    script.push_back(st);
  }
  return true;
}

}  // namespace wkit
