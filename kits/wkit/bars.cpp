// Status bars and toolbars of windows, window titles.  Toolbar buttons send
// command messages as menu items do and follow WMenuSetState of their ids.
#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <set>

#include "kits/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {

// The map is built on first use, so a table can be registered before anything else here has run.
// It is ordered by resource number, which gives registered_toolbars its ascending order.
std::map<int, ToolbarTable>& toolbar_tables() {
  static std::map<int, ToolbarTable> t;
  return t;
}

// Records the error text and gives false, so that a failing function can do both in one return
// statement.
bool bad(const std::string& text) {
  set_error(text);
  return false;
}

// Puts a bar on a window: the root's own places, else above (toolbars) or
// below (status bars) the window's contents.
void place_bar(Window& w, QWidget* bar, bool top) {
  State& s = state();
  if (w.top == s.root) {
    if (auto* tb = qobject_cast<QToolBar*>(bar)) s.root->addToolBar(tb);
    else s.root->setStatusBar(static_cast<QStatusBar*>(bar));
    return;
  }
  // The cast gives null when the window has no layout yet; a vertical box without margins is then
  // made, so the bar reaches the window's edges.
  auto* box = qobject_cast<QBoxLayout*>(w.top->layout());
  if (!box) {
    box = new QVBoxLayout(w.top);
    box->setContentsMargins(0, 0, 0, 0);
  }
  // Index 0 puts a new toolbar above those placed earlier, while a status bar goes after
  // everything already in the layout.
  if (top) box->insertWidget(0, bar);
  else box->addWidget(bar);
}

// Finds the parts by the number stored in their "telk_part" property, which counts from 1. A label
// without the property reads as 0 and is passed over. Sorting by that number makes parts[n - 1]
// the part n, whatever order the children are found in.
std::vector<QLabel*> parts_of(QStatusBar* bar) {
  std::vector<QLabel*> parts;
  if (!bar) return parts;
  for (QLabel* l : bar->findChildren<QLabel*>())
    if (l->property("telk_part").toInt() > 0) parts.push_back(l);
  std::sort(parts.begin(), parts.end(),
            [](QLabel* a, QLabel* b) { return a->property("telk_part").toInt() < b->property("telk_part").toInt(); });
  return parts;
}

// Looks up part n for the functions that report a failure; `what` is the caller's name in the
// error text. The label belongs to the bar, and the pointer is dead once the parts are set again.
QLabel* part(int window, int n, const char* what) {
  Window* w = find_window(window);
  if (!w || !w->status) {
    bad(std::string(what) + ": window " + std::to_string(window) + " has no status bar");
    return nullptr;
  }
  const auto parts = parts_of(w->status);
  if (n < 1 || n > int(parts.size())) {
    bad(std::string(what) + ": window " + std::to_string(window) + " has no status part " + std::to_string(n));
    return nullptr;
  }
  return parts[n - 1];
}

}  // namespace

namespace detail {

// A message shown without a time limit stays until it is cleared, and meanwhile covers the parts
// of the bar. An empty text therefore clears it, which brings the parts back. A window without a
// status bar is passed over without an error.
void show_status_tip(int handle, const QString& text) {
  Window* w = find_window(handle);
  if (!w || !w->status) return;
  if (text.isEmpty()) w->status->clearMessage();
  else w->status->showMessage(text);
}

}  // namespace detail

bool WindowTitle(const std::string& title) {
  if (!window_title(state().selected, title)) return bad("WindowTitle: no window selected");
  return true;
}

namespace {
// The bar's own gap between two parts.
constexpr int Part_Gap = 6;
// Declared ahead because the two public functions below call it before its definition.
bool set_status_parts(int window, const std::vector<int>& widths, const std::vector<int>& styles, int gap);
}  // namespace

bool status_bar_parts(int window, const std::vector<int>& widths, const std::vector<int>& styles) {
  return set_status_parts(window, widths, styles, 0);
}

bool status_bar_parts_edge_to_edge(int window, const std::vector<int>& widths, const std::vector<int>& styles) {
  return set_status_parts(window, widths, styles, Part_Gap);
}

namespace {
// Checks all widths and styles before touching the bar, so a refused call leaves the old parts as
// they were. No widths at all removes the bar. Otherwise the old labels are deleted and new ones
// made, so texts set earlier are lost.
bool set_status_parts(int window, const std::vector<int>& widths, const std::vector<int>& styles, int gap) {
  Window* w = find_window(window);
  if (!w) return bad("status_bar_parts: no window " + std::to_string(window));
  // A width of -1 marks a part that stretches over the room left by the fixed ones.
  for (int width : widths)
    if (width < 1 && width != -1) return bad("status_bar_parts: a part " + std::to_string(width) + " pixels wide");
  for (int st : styles)
    if (st != 0 && st != 1) return bad("status_bar_parts: no part style " + std::to_string(st) + " (0 sunken, 1 flat)");
  if (widths.empty()) {
    if (w->status) {
      // The main window holds the root's bar and has to be told to give it up; a child window's
      // bar is simply deleted, which also takes it out of its layout.
      if (w->top == state().root) state().root->setStatusBar(nullptr);
      else delete w->status.data();
    }
    return true;
  }
  if (!w->status) {
    auto* bar = new QStatusBar;
    bar->setSizeGripEnabled(false);
    // In a child window's layout the bar keeps its own height.
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The loop after this call is what stores the new bar, in each window that shares the top
    // widget; the code below relies on that pointer.
    place_bar(*w, bar, false);
    // The panes of the root window share its bar.
    for (auto& [h, other] : state().windows)
      if (other.top == w->top) other.status = bar;
  }
  // Deleted at once rather than later: the new labels reuse the numbers from 1, and parts_of would
  // otherwise find old and new parts together.
  for (QLabel* l : parts_of(w->status)) delete l;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    auto* l = new QLabel;
    l->setProperty("telk_part", int(i + 1));
    // The list of styles may be shorter than the widths; parts beyond its end are sunken.
    const int style = i < styles.size() ? styles[i] : 0;
    l->setFrameStyle(style == 0 ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    // With a gap of 6 a part of 100 pixels gets a label of 94, so label and gap together take the
    // 100 asked for. The lower limit keeps a part of 4 pixels at 1 instead of -2.
    if (widths[i] > 0) l->setFixedWidth(std::max(1, widths[i] - gap));
    w->status->addWidget(l, widths[i] > 0 ? 0 : 1);
  }
  return true;
}
}  // namespace

// Shares are ten-thousandths of the bar's width, and -1 takes what the others leave. Shares of
// 2500, 2500 and -1 become stretches of 2500, 2500 and 5000.
bool status_bar_parts_shared(int window, const std::vector<int>& shares, const std::vector<int>& styles) {
  Window* w = find_window(window);
  if (!w) return bad("status_bar_parts_shared: no window " + std::to_string(window));
  int used = 0;
  for (int share : shares) {
    if ((share < 1 || share > 10000) && share != -1)
      return bad("status_bar_parts_shared: a share of " + std::to_string(share) + " ten-thousandths");
    if (share > 0) used += share;
  }
  // Makes the parts first, all as stretching ones, and leaves the check of the styles and the
  // removal of the bar for an empty list to set_status_parts.
  if (!set_status_parts(window, std::vector<int>(shares.size(), -1), styles, 0)) return false;
  if (shares.empty()) return true;
  // The bar's layout divides its width by the stretch of each part alone, so
  // the shares hold at any width and set no least width of the window.
  const auto parts = parts_of(w->status);
  // A label has to leave the bar before it can be added with another stretch. All are taken out
  // first, so that adding them again in turn keeps their order.
  for (QLabel* l : parts) w->status->removeWidget(l);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    QLabel* l = parts[i];
    // With an ignored size hint a long text cannot widen its part at the cost of the others.
    l->setSizePolicy(QSizePolicy::Ignored, l->sizePolicy().verticalPolicy());
    l->setMinimumWidth(0);
    // When the shares already reach 10000 the -1 part still gets a stretch of 1, since 0 would
    // give it no claim on the width.
    w->status->addWidget(l, shares[i] == -1 ? std::max(1, 10000 - used) : shares[i]);
    // Taking a label out of a status bar hides it, so it must be shown again.
    l->show();
  }
  return true;
}

int status_bar_part_width(int window, int n) {
  QLabel* l = part(window, n, "status_bar_part_width");
  if (!l) return -1;
  Window* w = find_window(window);
  // Brings a pending layout up to date, so that the width is right even just after the parts were
  // set.
  w->status->layout()->activate();
  return l->width();
}

bool status_bar_text(int window, int n, const std::string& text) {
  QLabel* l = part(window, n, "status_bar_text");
  if (!l) return false;
  l->setText(QString::fromStdString(text));
  return true;
}

// Unlike the setter, reading a part that does not exist gives an empty text and records no error.
std::string status_bar_text(int window, int n) {
  Window* w = find_window(window);
  if (!w || !w->status) return {};
  const auto parts = parts_of(w->status);
  return n >= 1 && n <= int(parts.size()) ? parts[n - 1]->text().toStdString() : std::string();
}

bool status_bar_text_whole(int window, int n) {
  Window* w = find_window(window);
  if (!w || !w->status) return false;
  const auto parts = parts_of(w->status);
  if (n < 1 || n > int(parts.size())) return false;
  QLabel* l = parts[n - 1];
  w->status->layout()->activate();
  // The room is the width inside the frame less the margin on both sides. A text 81 pixels long in
  // a room of 80 is not whole.
  return l->contentsRect().width() - 2 * l->margin() >= l->fontMetrics().horizontalAdvance(l->text());
}

// Reads the passing message that show_status_tip sets, not the text of a part.
std::string status_bar_prompt(int window) {
  Window* w = find_window(window);
  return w && w->status ? w->status->currentMessage().toStdString() : std::string();
}

// ---- Toolbars

bool validate_toolbar(const ToolbarTable& t, std::string& why) {
  const std::string where = "toolbar " + std::to_string(t.resource) + ": ";
  if (t.resource <= 0) return why = "toolbar without a resource number", false;
  if (t.size != 16 && t.size != 24 && t.size != 32)
    return why = where + "buttons of " + std::to_string(t.size) + " pixels (16, 24 or 32)", false;
  if (t.buttons.empty()) return why = where + "no buttons", false;
  // Inserting into the set fails for an id already there, which is how a repeated command is
  // found. Separators skip this check, so there may be several, all with id 0.
  std::set<int> ids;
  for (const ToolbarButton& b : t.buttons) {
    if (b.separator) {
      if (b.id != 0) return why = where + "a separator with a command id", false;
      continue;
    }
    if (b.id <= 0 || !ids.insert(b.id).second) return why = where + "bad or repeated command " + std::to_string(b.id), false;
    if (b.checked && !b.checkable) return why = where + "command " + std::to_string(b.id) + " checked but not checkable", false;
  }
  return true;
}

// Stops at the first bad table; the tables before it stay registered. A table with a known
// resource number replaces the earlier one, while bars already built from it keep their buttons.
bool register_toolbars(const std::vector<ToolbarTable>& tables) {
  for (const ToolbarTable& t : tables) {
    std::string why;
    if (!validate_toolbar(t, why)) return bad(why);
    toolbar_tables()[t.resource] = t;
  }
  return true;
}

std::vector<int> registered_toolbars() {
  std::vector<int> out;
  for (auto& [id, t] : toolbar_tables()) out.push_back(id);
  return out;
}

// The pointer leads into the map itself, so registering the same number again changes the table it
// points to. An unknown number gives null.
const ToolbarTable* registered_toolbar(int resource) {
  auto t = toolbar_tables().find(resource);
  return t == toolbar_tables().end() ? nullptr : &t->second;
}

namespace {

// Keeps the tooltip of a button from showing.
class No_Tip : public QObject {
 public:
  using QObject::QObject;
  // Returning true ends the event here, before the button sees it; other events pass on.
  bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::ToolTip; }
};

// The toolbar's widget and its buttons; `missing` names an image that
// could not be read. A button without an image shows its tooltip as text,
// or its command number when it has no tooltip either. A click is a
// command of `window`.
QToolBar* build_toolbar(const ToolbarTable& t, bool live, std::string& missing, int window = 0) {
  auto* bar = new QToolBar;
  bar->setMovable(false);
  bar->setIconSize(QSize(t.size, t.size));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const ToolbarButton& b : t.buttons) {
    if (b.separator) {
      bar->addSeparator();
      continue;
    }
    const QString tip = QString::fromStdString(b.tooltip);
    auto* a = new QAction(tip, bar);
    QPixmap px;
    if (!b.image.empty() && px.load(QString::fromStdString(b.image))) {
      a->setIcon(px.scaled(t.size, t.size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else if (!b.image.empty() && missing.empty()) {
      missing = b.image;
    }
    const bool numbered = tip.isEmpty() && px.isNull();
    if (numbered) a->setIconText(QString::number(b.id));
    a->setToolTip(tip);
    a->setStatusTip(tip);
    a->setCheckable(b.checkable);
    a->setChecked(b.checked);
    a->setEnabled(b.enabled);
    bar->addAction(a);
    if (px.isNull()) {
      // Needs the action added first, as the bar makes the button then. It overrides the icon-only
      // style of the bar for this one button.
      if (auto* w = bar->widgetForAction(a)) static_cast<QToolButton*>(w)->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    // The number on the face is no tip: Qt would show it as one.
    if (QWidget* w = bar->widgetForAction(a); numbered && w) w->installEventFilter(new No_Tip(w));
    if (!live) continue;
    const int id = b.id;
    // The check mark is the program's to set, as for menu items.
    QObject::connect(a, &QAction::triggered, [a, id, window] {
      // Qt has already flipped the check mark when this runs, so flipping it again restores the
      // state before the click. setChecked does not emit triggered, so this does not call itself.
      if (a->isCheckable()) a->setChecked(!a->isChecked());
      Message m;
      m.kind = MessageKind::Command;
      m.window = window;
      m.value1 = id;
      push(m);
    });
    // The same command may stand on several bars, so one id can have several entries here.
    state().tool_items.insert({id, a});
  }
  return bar;
}

}  // namespace

bool WMenuToolbar(int resource, int window) {
  auto t = toolbar_tables().find(resource);
  if (t == toolbar_tables().end()) return bad("WMenuToolbar: no toolbar " + std::to_string(resource));
  Window* w = find_window(window);
  if (!w) return bad("WMenuToolbar: no window " + std::to_string(window));
  // A toolbar already on the window is replaced, not doubled. Testing count first keeps the lookup
  // from adding an empty entry.
  if (w->toolbars.count(resource) && w->toolbars[resource]) remove_toolbar(resource, window);
  std::string missing;
  QToolBar* bar = build_toolbar(t->second, true, missing, window);
  place_bar(*w, bar, true);
  w->toolbars[resource] = bar;
  // A bar wider than its window shows every button with smaller images
  // rather than hiding the last ones behind its extension button.
  if (w->top) {
    const int room = w->top->width();
    // Goes down in steps of 2 until the bar fits or 16 is reached: a bar of 24 tries 22, 20, 18
    // and 16. A bar of 16 stays as it is.
    for (int size = t->second.size - 2; size >= 16 && bar->sizeHint().width() > room; size -= 2)
      bar->setIconSize(QSize(size, size));
  }
  // Menu items of the same ids give their state to the buttons.
  for (const ToolbarButton& b : t->second.buttons) {
    auto m = state().menu_items.find(b.id);
    if (b.separator || m == state().menu_items.end()) continue;
    // The entries of one id include buttons on other bars; the parent test picks those of the bar
    // just built.
    for (auto [it, end] = state().tool_items.equal_range(b.id); it != end; ++it)
      if (it->second && it->second->parent() == bar) {
        it->second->setEnabled(m->second->isEnabled());
        if (it->second->isCheckable()) it->second->setChecked(m->second->isChecked());
      }
  }
  // An unreadable image makes the call report failure, yet the toolbar stays on the window with
  // text on that button.
  if (!missing.empty())
    return bad("WMenuToolbar: toolbar " + std::to_string(resource) + ": cannot read the image " + missing);
  return true;
}

bool remove_toolbar(int resource, int window) {
  Window* w = find_window(window);
  if (!w || !w->toolbars.count(resource) || !w->toolbars[resource])
    return bad("remove_toolbar: window " + std::to_string(window) + " has no toolbar " + std::to_string(resource));
  delete w->toolbars[resource].data();
  w->toolbars.erase(resource);
  auto& items = state().tool_items;
  // Deleting the bar deleted its actions too, which leaves their entries null. This sweep drops
  // them, so it must come after the delete.
  for (auto it = items.begin(); it != items.end();) it = it->second ? std::next(it) : items.erase(it);
  return true;
}

bool save_toolbar_picture(int resource, const std::string& path) {
  auto t = toolbar_tables().find(resource);
  if (!state().started || t == toolbar_tables().end()) return bad("save_toolbar_picture: no toolbar " + std::to_string(resource));
  std::string missing;
  // Nothing else owns this bar, so it is held here and goes when the picture is done. It was not
  // laid out in a window either, hence adjustSize before the picture.
  std::unique_ptr<QToolBar> bar(build_toolbar(t->second, false, missing));
  bar->adjustSize();
  return save_widget_picture(bar.get(), path);
}

bool save_status_bar_picture(int window, const std::string& path) {
  Window* w = find_window(window);
  if (!w || !w->status) return bad("save_status_bar_picture: window " + std::to_string(window) + " has no status bar");
  return save_widget_picture(w->status, path);
}

// A toolbar in a row of its own under the root's bars (the second of two rows).
bool toolbar_in_new_row(int resource, int window) {
  Window* w = find_window(window);
  // The break must come before the toolbar, as it is the next bar added that starts the new row. A
  // window outside the root needs none, for each toolbar there has its own place in a vertical
  // layout.
  if (w && w->top == state().root) state().root->addToolBarBreak();
  return WMenuToolbar(resource, window);
}

}  // namespace wkit
